#pragma once

#include <QPalette>
#include <QString>

class DispatchClient;
class TransportPanel;

// What the operator is told of the recorder's input while a call records: its level as a meter
// on the slider's track, with a red mark for a while after it clipped, and "NO INPUT" on a red
// ground in place of lblCurrentCaption's text while the recorder reports input lost, its own
// text and ground again once input flows. The recording itself is never touched.
class InputWatch
{
public:
    // How many ticks the clip mark stays after the input last reached full scale: about two
    // seconds at tmrElapsed's 102 ms, long enough to be seen.
    static constexpr int ClipHoldTicks = 20;

    void start(TransportPanel &panel);
    // Reads the recorder's InputPeak and InputLost and shows them; failed reads show nothing.
    void tick(DispatchClient &recorder);
    // Takes the meter away and gives lblCurrentCaption its own ground again.
    void stop();

    bool lost() const { return m_lost; }

private:
    void showLost();
    void clearLost();
    void restoreCaptionGround();

    TransportPanel *m_panel = nullptr;
    int m_clipTicks = 0;
    bool m_lost = false;
    // lblCurrentCaption's text and ground as they were before "NO INPUT".
    QString m_captionText;
    QPalette m_captionPalette;
    bool m_captionOwnPalette = false;
    bool m_captionFilled = false;
};
