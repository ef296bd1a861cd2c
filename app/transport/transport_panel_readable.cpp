// What a screen reader meets on the transport panel.
#include "app/accessibility/accessible_factory.h"
#include "app/transport/accessible_slider.h"
#include "app/transport/auto_size_label.h"
#include "app/transport/command_button.h"
#include "app/transport/record_time_display.h"
#include "app/transport/selection_slider.h"
#include "app/transport/transport_keys.h"
#include "app/transport/transport_panel.h"

#include <QKeySequence>
#include <QLabel>

#include <array>
#include <initializer_list>
#include <variant>

void TransportPanel::makeReadable()
{
    // Each button by its caption, with its key; each read-out by the caption over it, with the
    // seconds it shows; the slider by what it stands for. Tab goes along each row from left to
    // right, as the operator sees them.
    installAccessibleFactory();
    installSliderAccessibleFactory();
    lblTotalCaption->setBuddy(lblTotal);
    lblCurrentCaption->setBuddy(lblCurrent);
    lblSelectionCaption->setBuddy(lblSelection);
    for (QWidget *control :
         std::initializer_list<QWidget *>{lblTotal, lblCurrent, lblSelection, sldrPlayback})
        renewAccessibleInterface(control);
    sldrPlayback->setAccessibleName(QStringLiteral("Position"));
    sldrPlayback->setAccessibleDescription(
        QStringLiteral("Position in the open call; Set Start and Set End take it"));
    // Named for what it is, as the read-outs are by their captions; what it shows is its
    // description, in words rather than as "44/16/2".
    lblRecord->setAccessibleName(QStringLiteral("Recording format"));
    lblMarks->setAccessibleName(QStringLiteral("Marks"));
    lblMarks->setAccessibleDescription(
        QStringLiteral("The marked part of the call being recorded; Key ") +
        QKeySequence(MarkKey).toString(QKeySequence::NativeText) + QStringLiteral(" marks"));
    const auto buttonOf = [this](const TransportButton &which) {
        if (const auto *command = std::get_if<TransportCommand>(&which))
            return button(*command);
        return btnSelect[std::size_t(std::get<SelectButton>(which))];
    };
    for (const int key :
         {Qt::Key_Escape, Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6,
          Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12})
        if (const std::optional<TransportButton> which = transportButtonForKey(key))
            buttonOf(*which)->setAccessibleDescription(
                QStringLiteral("Key ") + QKeySequence(key).toString(QKeySequence::NativeText));
    const std::array<QWidget *, 12> tabOrder = {sldrPlayback,
                                                btnSelect[std::size_t(SelectButton::SetStart)],
                                                btnSelect[std::size_t(SelectButton::None)],
                                                btnSelect[std::size_t(SelectButton::PlaySelection)],
                                                btnSelect[std::size_t(SelectButton::All)],
                                                btnSelect[std::size_t(SelectButton::SetEnd)],
                                                button(TransportCommand::Rewind),
                                                button(TransportCommand::Forward),
                                                button(TransportCommand::Play),
                                                button(TransportCommand::Pause),
                                                button(TransportCommand::Stop),
                                                button(TransportCommand::Record)};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

QString TransportPanel::stateShown() const
{
    switch (m_state.mode()) {
    case TransportMode::Play:
        return QStringLiteral("Playing");
    case TransportMode::Pause:
        return QStringLiteral("Paused");
    case TransportMode::Record:
        return QStringLiteral("Recording");
    case TransportMode::Stop:
    case TransportMode::Rewind:
    case TransportMode::Forward:
        break;
    }
    return QStringLiteral("Stopped");
}
