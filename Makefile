# The two commands of the README, and the pieces they are made of.
#   make demo   install what is missing, build, start the console
#   make test   install what is missing, build, run every test: the plain tree, the
#               ASan+UBSan tree, the ThreadSanitizer tree of the threaded session code (the
#               session, server-peer and file-transfer test programs only), and the libFuzzer
#               targets for a fixed number of inputs
#   make screenshots   build the screenshot programs and write their pictures into
#               $(BUILD_DIR)/screenshots/

BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# The programs whose threads the TSan tree watches: the logon threads, the logon scheduler,
# the server peer's sessions, and the file-transfer workers with their questions and their
# sessions on the server peer, and the screen sessions with their reading, sending and timer
# threads, and the drag-and-drop channel with its helper. Building only them keeps the tree
# cheap.
TSAN_TESTS := session_tests server_peer_tests filetransfer_tests file_transfer_tests \
	screen_tests screen_session_tests dnd_viewer_tests
empty :=
space := $(empty) $(empty)

.PHONY: all deps build build-asan build-tsan build-fuzz demo test test-plain test-asan test-tsan \
	test-fuzz screenshots format clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

$(ASAN_DIR)/build.ninja: | deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQUORVANE_SANITIZE=address,undefined -DQUORVANE_WITH_GUI=OFF -DQUORVANE_WITH_BENCH=OFF \
	  $(CMAKE_FLAGS)

$(TSAN_DIR)/build.ninja: | deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQUORVANE_SANITIZE=thread -DQUORVANE_WITH_GUI=OFF -DQUORVANE_WITH_BENCH=OFF \
	  $(CMAKE_FLAGS)

$(FUZZ_DIR)/build.ninja: | deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUORVANE_SANITIZE=address,undefined -DQUORVANE_WITH_FUZZ=ON -DQUORVANE_WITH_TESTS=OFF \
	  -DQUORVANE_WITH_GUI=OFF -DQUORVANE_WITH_BENCH=OFF $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-asan: deps $(ASAN_DIR)/build.ninja
	cmake --build $(ASAN_DIR) -j $(JOBS)

build-tsan: deps $(TSAN_DIR)/build.ninja
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)

build-fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS)

demo: build
	bash scripts/demo.sh $(BUILD_DIR)

test-plain: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-asan: build-asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# Selected by label: the tree builds no other test program.
test-tsan: build-tsan
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) \
	  -L '^($(subst $(space),|,$(TSAN_TESTS)))$$'

test-fuzz: build-fuzz
	ctest --test-dir $(FUZZ_DIR) --output-on-failure -j $(JOBS)

test: test-plain test-asan test-tsan test-fuzz

# Every screenshot program of tests/gui, each at the normal and the double scale.
screenshots: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS) --target screenshots

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(FUZZ_DIR)
