/*
 * Finds the transport panel's controls by object name and hands them to tests as typed pointers.
 * panelView() builds a fresh PanelView on each call, which looks up every control once in its
 * constructor and fills the button rows from numbered names. The panel keeps ownership, so the
 * pointers stay good after the view is gone but not after the panel is. A control that is not
 * found comes out as null and shows only when a test uses it. The stream operators print a button
 * under the same name the lookup uses.
 */
#pragma once

#include "app/transport/auto_size_label.h"
#include "app/transport/command_button.h"
#include "app/transport/selection_slider.h"
#include "app/transport/transport_buttons.h"
#include "app/transport/transport_panel.h"

#include <QLabel>
#include <QTimer>

#include <array>
#include <cstddef>
#include <ostream>

// The transport panel's controls as a test reaches them: found by their names, as the operator
// finds them by sight, to click, drag and read. The program itself goes through the panel's
// members.
template <typename Index, std::size_t N> struct PanelButtonRow
{
    // Public and without a constructor, so the row stays an aggregate that PanelView can fill in
    // braces straight from row().
    std::array<CommandButton *, N> buttons;

    // The enum's value is the position in the row. Neither operator checks the range, so the index
    // must be below N.
    CommandButton *operator[](Index index) const { return buttons[std::size_t(index)]; }
    CommandButton *operator[](std::size_t index) const { return buttons[index]; }
    static constexpr std::size_t size() { return N; }
    auto begin() const { return buttons.begin(); }
    auto end() const { return buttons.end(); }
};

struct PanelView
{
    explicit PanelView(const TransportPanel &panel)
        : pictures(panel.pictures()),
          lblTotalCaption(find<AutoSizeLabel>(panel, "lblTotalCaption")),
          lblCurrentCaption(find<AutoSizeLabel>(panel, "lblCurrentCaption")),
          lblSelectionCaption(find<AutoSizeLabel>(panel, "lblSelectionCaption")),
          lblTotal(find<QLabel>(panel, "lblTotal")), lblCurrent(find<QLabel>(panel, "lblCurrent")),
          lblSelection(find<QLabel>(panel, "lblSelection")),
          sldrPlayback(find<SelectionSlider>(panel, "sldrPlayback")),
          btnSelect{row<SelectButton, SelectButtonCount>(panel, "btnSelect(%1)")},
          btnCommand{row<TransportCommand, TransportCommandCount>(panel, "btnCommand(%1)")},
          lblRecord(find<AutoSizeLabel>(panel, "lblRecord")),
          tmrPlayBlink(find<QTimer>(panel, "tmrPlayBlink")),
          tmrRecordBlink(find<QTimer>(panel, "tmrRecordBlink"))
    {
    }

    // Refers to the panel's own pictures rather than a copy, so it too is valid only while the
    // panel lives.
    const TransportPictures &pictures;
    AutoSizeLabel *lblTotalCaption;
    AutoSizeLabel *lblCurrentCaption;
    AutoSizeLabel *lblSelectionCaption;
    QLabel *lblTotal;
    QLabel *lblCurrent;
    QLabel *lblSelection;
    SelectionSlider *sldrPlayback;
    PanelButtonRow<SelectButton, SelectButtonCount> btnSelect;
    PanelButtonRow<TransportCommand, TransportCommandCount> btnCommand;
    AutoSizeLabel *lblRecord;
    QTimer *tmrPlayBlink;
    QTimer *tmrRecordBlink;

private:
    template <typename T> static T *find(const TransportPanel &panel, const char *name)
    {
        // Name and type must both match, or the result is null. Only direct children count, so a
        // like-named widget deeper down is not picked up.
        return panel.findChild<T *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    }
    template <typename Index, std::size_t N>
    static std::array<CommandButton *, N> row(const TransportPanel &panel, const char *pattern)
    {
        std::array<CommandButton *, N> buttons{};
        // Puts i in place of %1, so slot 5 of "btnCommand(%1)" holds the child named
        // "btnCommand(5)". Numbering starts at 0, which keeps slots and enum values in step.
        for (std::size_t i = 0; i < N; ++i)
            buttons[i] = panel.findChild<CommandButton *>(QString::fromLatin1(pattern).arg(i),
                                                          Qt::FindDirectChildrenOnly);
        return buttons;
    }
};

// Returns by value; a test may take a control from the temporary and keep it, since the control
// belongs to the panel.
inline PanelView panelView(const TransportPanel &panel)
{
    return PanelView(panel);
}

// The buttons by their index in test messages.
inline std::ostream &operator<<(std::ostream &out, TransportCommand command)
{
    // The cast prints the number and also keeps the operator from calling itself.
    return out << "btnCommand(" << int(command) << ')';
}
inline std::ostream &operator<<(std::ostream &out, SelectButton button)
{
    return out << "btnSelect(" << int(button) << ')';
}
