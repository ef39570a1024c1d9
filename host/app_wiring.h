#pragma once
// The application the host starts: AppShell, with the scene builders of the folders above
// app/ registered by number and the launch's hooks into the painting engine and the image
// decryptor installed.

#include <memory>

namespace eng {
class Application;
}

namespace host {

// Registers the 16 scene builders and installs the hooks. Calling it again changes nothing.
void wireApplication();

// A new AppShell, wired.
std::unique_ptr<eng::Application> createApplication();

} // namespace host
