#pragma once

// Opening addresses on the desktop: the system opener (xdg-open) runs with the address as its
// one argument, without a shell, so nothing in an address can change what runs. Supports:
//  - any address, web or mailto:; the opener's own outcome is not waited for or reported;
//  - finished openers are reaped at the next open, so none stays a zombie for long.
// Headless runs and tests don't install it: Application::OpenUrl then only records and logs.

#include <string>

namespace desktop {

// Makes Application::OpenUrl hand addresses to the system opener from now on.
void InstallUrlOpener();

// Starts the system opener for one address: its process id, or -1 (with a warning) when it can't
// start. The caller needn't wait for it.
int StartSystemOpener(const std::string& url);

}  // namespace desktop
