// "route ENTRY": the route a session to the entry would take, worked out from the address
// book alone (no keys needed), with the hops that would first need a logon marked.
#include "cli/cli_context.h"
#include "cli/cli_session.h"
#include "cli/command_arguments.h"
#include "cli/json_value.h"
#include "cli/reach/reach_commands.h"
#include "core/session/server_route.h"

namespace qrv::cli {
namespace {

// Covers the three route codes. A value outside them falls past the switch and reads "unknown".
std::string_view RouteName(RouteCode route) {
  switch (route) {
    case RouteCode::kDirect:
      return "direct";
    case RouteCode::kCascade:
      return "cascade";
    case RouteCode::kCallback:
      return "callback";
  }
  return "unknown";
}

class RouteCommand final : public Command {
 public:
  std::string_view Name() const override { return "route"; }
  std::string_view Synopsis() const override { return "ENTRY"; }
  std::string_view Summary() const override { return "show how a session reaches an entry"; }
  std::string_view Details() const override {
    return "Prints the route (direct, cascade or callback), where the connection goes and the\n"
           "hop list, target first; hops marked \"needs logon\" would be logged on first.\n";
  }

  // The session here only resolves ENTRY and supplies its route for PlanRoute. No route exits
  // kFailed, and a found route exits kDone.
  ExitStatus Run(CliContext& context, std::span<const std::string> arguments) override {
    const CommandArguments parsed(arguments, {});
    parsed.ExpectPositionals(1, "ENTRY");
    // Planned from the address book alone: no password, no logon.
    CliSession session(context, parsed, parsed.Positionals()[0]);
    // requireKeys is false, so the plan is made from the address book without stored keys.
    const PlannedRoute route = PlanRoute(*session.Entry(), session.Route(), /*requireKeys=*/false);

    if (context.Json()) {
      // The hop array is built before the route is known to be Ok, but it is attached only to a
      // successful route. A failed route reports failure and failed_at instead.
      JsonValue hops = JsonValue::Array();
      for (const RouteHop& hop : route.hops) {
        hops.Append(JsonValue::Object()
                        .Set("internal_id", hop.internalId)
                        .Set("connection_id", hop.line.connectionId)
                        .Set("host", hop.line.host)
                        .Set("port", hop.line.port)
                        .Set("needs_logon", hop.needsLogon));
      }
      JsonValue out = JsonValue::Object().Set("ok", route.Ok());
      if (route.Ok()) {
        // The port is widened to int for the JSON. The hops go out in PlannedRoute's order, which
        // the help text gives as target first.
        out.Set("route", std::string(RouteName(route.prologue.route)))
            .Set("host", route.host)
            .Set("port", static_cast<int>(route.port))
            .Set("hops", std::move(hops));
      } else {
        out.Set("failure", std::string(RouteFailureText(route.failure)))
            .Set("failed_at", route.failedAt);
      }
      context.PrintJson(out);
    } else if (!route.Ok()) {
      // A failure prints one line, such as "no route: <reason> (at H2)", where the text in
      // brackets is route.failedAt.
      context.PrintLine("no route: " + std::string(RouteFailureText(route.failure)) + " (at " +
                        route.failedAt + ")");
    } else {
      context.PrintLine(std::string(RouteName(route.prologue.route)) + " to " + route.host + ":" +
                        std::to_string(route.port));
      // Each hop gets one indented line with its connection id, host:port and internal id in
      // brackets, plus " needs logon" when needsLogon is set.
      for (const RouteHop& hop : route.hops) {
        context.PrintLine("  " + hop.line.connectionId + " " + hop.line.host + ":" +
                          std::to_string(hop.line.port) + " (" + hop.internalId + ")" +
                          (hop.needsLogon ? " needs logon" : ""));
      }
    }
    return route.Ok() ? ExitStatus::kDone : ExitStatus::kFailed;
  }
};

}  // namespace

std::unique_ptr<Command> MakeRouteCommand() {
  return std::make_unique<RouteCommand>();
}

}  // namespace qrv::cli
