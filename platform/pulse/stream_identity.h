#pragma once

#include <pulse/proplist.h>

// What the program's streams tell a desktop's mixer and its policy about themselves: whose they
// are (the desktop entry's id and icon, so a mixer shows them under the program), and that they
// are a studio's work, not music or a notification, so a policy neither ducks nor corks them.
namespace pulse {

inline constexpr const char *ApplicationId = "ondavox";
inline constexpr const char *ApplicationIconName = "ondavox";
inline constexpr const char *MediaRole = "production";

// Adds the program's identity and the stream's role to the properties of a stream to be made.
void addStreamIdentity(pa_proplist *properties);

} // namespace pulse
