#pragma once

// Gives the program's own controls what a screen reader needs of them where Qt's interfaces
// fall short: the playback slider speaks seconds, not raw milliseconds; a time read-out is named
// by the caption over it and has the seconds it shows as its value; the announcer is an alert.
// Installed once, before the first of them is asked for; later calls do nothing.
void installAccessibleFactory();
