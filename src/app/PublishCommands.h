#pragma once

#include <string>
#include <vector>

// The publisher's commands, `addon-showcase publish VERB ...` with the words after VERB:
//   check DIR [--no-layout]
//   shots DIR --out OUT [--size WxH]... [--lang English|Russian]...
//   preview DIR [--lang L] [--size WxH] [-- APP-OPTION...]
// Exit status: check 0 (warnings at most) or 1 (an error); shots and preview 0 done, 1 the
// showcase has an error, 2 bad arguments or a failure to write.
int RunPublishCheck(const std::vector<std::string>& args, const std::string& executablePath);
int RunPublishShots(const std::vector<std::string>& args, const std::string& executablePath);
int RunPublishPreview(const std::vector<std::string>& args, const std::string& executablePath);
