#pragma once

// The commands the media player carries out, one for each word its Command takes: "Open",
// "Close", "Play", "Stop" and "Prev" (back to the start). The program gives them by name; the
// words are for the Command text alone.
enum class PlayerCommand { Open, Close, Play, Stop, Prev };
