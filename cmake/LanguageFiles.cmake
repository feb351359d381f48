# The language files of lang/ are copied into a "lang" folder next to a program, so that a
# build tree is a complete program folder. Edited files are copied again on the next build.

set(QUORVANE_LANGUAGE_FILES
  English.lng
  German.lng
)

# quorvane_copy_language_files(<executable target>)
function(quorvane_copy_language_files target)
  get_target_property(folder ${target} BINARY_DIR)
  set(copies "")
  foreach(file ${QUORVANE_LANGUAGE_FILES})
    set(source ${PROJECT_SOURCE_DIR}/lang/${file})
    set(copy ${folder}/lang/${file})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/lang
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${copy}
      DEPENDS ${source}
      COMMENT "Copying lang/${file} next to ${target}"
      VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${target}_language_files DEPENDS ${copies})
  add_dependencies(${target} ${target}_language_files)
endfunction()
