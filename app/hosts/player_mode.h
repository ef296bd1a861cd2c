#pragma once

#include <optional>

// What the media player is doing, as its Mode reports it: 524 nothing open (or not ready), 525
// stopped, 526 playing. A pause is a stop that keeps the position, so it reads as stopped.
enum class PlayerMode { NotOpen = 524, Stopped = 525, Playing = 526 };

// Mode's number as a mode; none for a number the player does not report.
constexpr std::optional<PlayerMode> parsePlayerMode(int number)
{
    switch (number) {
    case int(PlayerMode::NotOpen):
    case int(PlayerMode::Stopped):
    case int(PlayerMode::Playing):
        return PlayerMode(number);
    default:
        return std::nullopt;
    }
}
