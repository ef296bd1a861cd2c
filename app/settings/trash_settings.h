#pragma once

// How long the trash of the calls folder keeps a call, and after how long calls not marked to
// keep go to the trash by themselves; stored in the Folders section.
struct TrashSettings
{
    static constexpr int DefaultKeepDays = 7;
    // Up to ten years, for either.
    static constexpr int MostDays = 3650;

    int keepDays = DefaultKeepDays;
    // 0: calls never age out.
    int ageOutDays = 0;
};

// The stored values; a missing or unreadable one, or one out of range, is its default.
TrashSettings ReadTrashSettings();
// Stores both values. False, with the store as it was, when it cannot be saved.
bool StoreTrashSettings(const TrashSettings &settings);
