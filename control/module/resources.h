#pragma once

#include "platform/ole/dialog_template.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

// The module's resources: its strings, the control's picture, its two dialogs and its version.
QString loadString(int id);        // 1, 2 and 101; empty for any other
QImage loadBitmap(int id);         // 1: 16 x 15 pixels, 16 colours; null for any other
DialogTemplate loadDialog(int id); // 100 (About box) and 101 (property page)

struct VersionInfo
{
    std::array<std::uint16_t, 4> fileVersion;
    std::array<std::uint16_t, 4> productVersion;
    QString fileVersionText;
    QString productVersionText;
    QString companyName;
    QString fileDescription;
    QString internalName;
    QString legalCopyright;
    QString legalTrademarks;
    QString originalFilename;
    QString productName;
    QString oleSelfRegister; // present and empty: the module registers itself
    std::uint16_t language;
    std::uint16_t codePage;
};
const VersionInfo &versionInfo();

constexpr int IDS_TAPEVINE = 1;
constexpr int IDS_TAPEVINE_PPG = 2;
constexpr int IDS_TAPEVINE_PPG_CAPTION = 101;
constexpr int IDB_TAPEVINE = 1;
constexpr int IDD_ABOUTBOX_TAPEVINE = 100;
constexpr int IDD_PROPPAGE_TAPEVINE = 101;
