#pragma once

#include "app/hosts/hosts.h"
#include "app/transport/transport_buttons.h"

struct CallEntry;
class PlaybackPosition;
struct TransportContext;

// The five selection buttons, and the stretch a Shift drag along the slider marks. The
// selection is that of the call at the grid's current row: kept in its entry, so it is there
// again when the call is opened again, and with the call in the calls folder, so it is there
// after a reload, a restart and in the other studios; the slider draws it.
class SelectionButtons
{
public:
    SelectionButtons(const Hosts &hosts, const TransportContext &context,
                     PlaybackPosition &position);

    // A click on a selection button: Play Selection, Set Start, Set End, None or All.
    void btnSelectClick(SelectButton button);
    // A Shift drag along the slider from startMs to endMs: the selection becomes that
    // stretch, stored and shown as Set Start at startMs and Set End at endMs would.
    void sldrPlaybackSelectionDragged(int startMs, int endMs);

private:
    // Where Set Start and Set End mark: the thumb, brought to what is heard during a play.
    int markedPosition();
    // Set Start and Set End at a time of the call.
    void setSelectionStart(int ms);
    void setSelectionEnd(int ms);
    // Keeps the current call's selection with it, after a button or a drag set it.
    void keepSelection(SelectButton button);
    static QString selectionInWords(SelectButton button, const CallEntry &entry);

    const Hosts &m_hosts;
    const TransportContext &m_context;
    PlaybackPosition &m_position;
};
