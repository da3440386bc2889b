/*
 * Turns a parse into either permission to go on or an exit status, after giving the whole command
 * tree its help layout.
 */
#include "hosts/command_line.h"

#include <cstdio>

#include "hosts/help_formatter.h"

namespace klyra::hosts {

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv,
                                    const UsageErrorText& usageText) {
  UseHelpFormatter(app);
  try {
    // Help and version requests are thrown as subclasses of ParseError, so their handlers must
    // come first.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fputs(usageText(app, e).c_str(), stderr);
    return kUsageExit;
  }
  return std::nullopt;
}

}  // namespace klyra::hosts
