#include "app/settings/options_dialog.h"

#include "app/log_categories.h"
#include "app/pictures.h"
#include "app/settings/folders_tab.h"
#include "app/settings/recording_settings.h"
#include "app/twips.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>
#include <QtConcurrent>

#include <algorithm>
#include <utility>

namespace {

// How long the dialog waits for the sound server to list its sources; the dialog works
// meanwhile, and the list stays at what is stored where none comes.
constexpr unsigned SourceListTimeoutMs = 2000;

// "Set all to [INACTIVE]".
constexpr TriggerTable InactiveTriggers = {TriggerInactive, TriggerInactive, TriggerInactive,
                                           TriggerInactive};

// The tabbed area. Its controls are placed in twips from the area's own corner, tab strip
// included, so each page is told where the style puts it.
class TabArea : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;

    // Where the pages lie in the area.
    QRect pageRect() const
    {
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    }
    QPoint pageOrigin() const { return pageRect().topLeft(); }
};

// Places a control on a page of the tabbed area at its twips from the area's corner.
void place(QWidget *control, const QPoint &pageOrigin, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height).translated(-pageOrigin));
}

QLabel *heading(const QString &text, QWidget *page)
{
    auto *label = new QLabel(text, page);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    font.setBold(true);
    label->setFont(font);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(blue);
    label->adjustSize();
    return label;
}

QComboBox *list(const QString &name, const QStringList &items, QWidget *page)
{
    auto *combo = new QComboBox(page); // a list to choose from, never to type in
    combo->setObjectName(name);
    combo->addItems(items);
    // A freshly loaded list has no selection until the store or the table gives it one.
    combo->setCurrentIndex(-1);
    // Over the desktop's bus a screen reader hears no value of a Qt list, neither as it gets
    // the focus nor as the arrow keys change it; the choice shown is its description as well,
    // heard with the caption.
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     [combo](const QString &text) { combo->setAccessibleDescription(text); });
    return combo;
}

// The layout gives every text a fixed room, whatever the fonts of the machine: where a text is
// too wide for its room its font steps down until it fits, so "Trigger 1" never loses its
// number under a wider font.
void fitText(QWidget *control, const QString &text, int room)
{
    constexpr qreal SmallestPointSize = 6.0;
    QFont font = control->font();
    if (font.pointSizeF() <= 0)
        return; // a font set in pixels is left as it was chosen
    while (QFontMetrics(font).horizontalAdvance(text) > room &&
           font.pointSizeF() - 0.5 >= SmallestPointSize)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != control->font())
        control->setFont(font);
}

// A list's box keeps the width the layout gives it where every choice shows whole in it, and
// grows to the right as far as its longest choice needs, up to its page's edge: a font wider
// than the layout's own would otherwise show "4410" for 44100. The font stays as it is, since a
// choice is read at a glance.
void fitChoices(QComboBox *list, int pageWidth)
{
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                      QStyle::SC_ComboBoxEditField, list);
    int longest = 0;
    for (int i = 0; i < list->count(); ++i)
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
    // The style draws the choice a pixel in from either side of its field, clipped to it.
    const int lacking = longest + 2 - field.width();
    if (lacking > 0)
        list->resize(std::min(list->width() + lacking, pageWidth - list->x()), list->height());
}

void fitText(QPushButton *button)
{
    const QStyle *style = button->style();
    const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                             style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
    fitText(button, button->text(), button->width() - margins);
}

// A caption beside a list, placed like the list in twips from the tabbed area's corner. It
// labels the list, so a screen reader reads the list by it.
void caption(QWidget *list, const QString &text, QWidget *page, Qt::Alignment alignment,
             const QPoint &origin, int left, int top, int width, int height)
{
    auto *label = new QLabel(text, page);
    label->setBuddy(list);
    label->setAlignment(alignment | Qt::AlignVCenter);
    place(label, origin, left, top, width, height);
    fitText(label, text, label->contentsRect().width());
}

// The quantity a format list has chosen; its first, as the store reads an index outside the
// list, where it has none.
template <std::size_t N> int choiceIn(const std::array<int, N> &choices, const QComboBox *list)
{
    const int index = list->currentIndex();
    return index >= 0 && index < int(N) ? choices[std::size_t(index)] : choices[0];
}

template <std::size_t N> QStringList choiceTexts(const std::array<int, N> &choices)
{
    QStringList texts;
    for (int choice : choices)
        texts << QString::number(choice);
    return texts;
}

} // namespace

OptionsDialog::OptionsDialog(const RecordingSettings &shown,
                             std::function<void(const RecordingSettings &)> done, QWidget *parent,
                             const QString &programFolder)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_done(std::move(done))
{
    setObjectName(QStringLiteral("Setup"));
    setWindowTitle(QStringLiteral("Ondavox Options"));
    setFixedSize(twipsToPixels(6375), twipsToPixels(4710));

    auto *tabs = new TabArea(this);
    SSTab1 = tabs;
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(twipsRect(120, 60, 6165, 3765));
    auto *recording = new QWidget;
    recording->setObjectName(QStringLiteral("Recording"));
    SSTab1->addTab(recording, QStringLiteral("Recording"));
    auto *triggersPage = new QWidget;
    triggersPage->setObjectName(QStringLiteral("Triggers"));
    SSTab1->addTab(triggersPage, QStringLiteral("Triggers"));
    buildRecordingTab(recording, tabs->pageOrigin());
    buildTriggersTab(triggersPage, tabs->pageOrigin());
    folders = new FoldersTab(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                     : programFolder);
    SSTab1->addTab(folders, QStringLiteral("Folders"));
    SSTab1->setCurrentIndex(1);

    Done[0] = new QPushButton(QStringLiteral("Done"), this);
    Done[0]->setGeometry(twipsRect(5100, 3930, 1185, 300));
    Done[0]->setDefault(true);
    Done[1] = new QPushButton(QStringLiteral("Cancel"), this);
    Done[1]->setGeometry(twipsRect(5100, 4320, 1185, 300));
    for (int i = 0; i < 2; ++i) {
        Done[i]->setObjectName(QStringLiteral("Done%1").arg(i));
        fitText(Done[i]);
    }
    connect(Done[0], &QPushButton::clicked, this, &OptionsDialog::handOverChoices);
    connect(Done[1], &QPushButton::clicked, this, &QDialog::reject);

    // The logo stands on a dark grey rectangle of its own size, set off to the lower right.
    auto *shadow = new QWidget(this);
    shadow->setObjectName(QStringLiteral("imgLogoShadow"));
    shadow->setGeometry(twipsRect(180, 4110, 1875, 465));
    shadow->setAutoFillBackground(true);
    QPalette grey = shadow->palette();
    grey.setColor(QPalette::Window, QColor(64, 64, 64));
    shadow->setPalette(grey);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAccessibleName(QStringLiteral("Ondavox logo"));
    imgLogo->setGeometry(twipsRect(120, 4050, 1875, 465));
    imgLogo->setAutoFillBackground(true);
    QPalette white = imgLogo->palette();
    white.setColor(QPalette::Window, Qt::white);
    imgLogo->setPalette(white);
    imgLogo->setPixmap(makerLogo(imgLogo->size()));

    centreOnScreen();
    showFormat(shown);
    showInput(shown.inputDevice);
    // A figure between whole seconds shows as the second below it.
    PreRoll->setCurrentIndex(shown.preRollMs / 1000);
    connect(&m_sources, &QFutureWatcherBase::finished, this, &OptionsDialog::showSources);
    m_sources.setFuture(
        QtConcurrent::run([] { return pulse::listCaptureSources(SourceListTimeoutMs); }));
    LoadTriggerDisplay();
    selectTriggers(shown.triggers);
    // Once every list holds its choices.
    for (QComboBox *list : findChildren<QComboBox *>())
        fitChoices(list, tabs->pageRect().width());
}

void OptionsDialog::buildRecordingTab(QWidget *page, const QPoint &origin)
{
    QLabel *title = heading(QStringLiteral("Recording Parameters"), page);
    title->move(QPoint(twipsToPixels(1920), twipsToPixels(690)) - origin);

    Samples = list(QStringLiteral("Samples"), choiceTexts(SampleRateChoices), page);
    Bits = list(QStringLiteral("Bits"), choiceTexts(BitsPerSampleChoices), page);
    Channels = list(QStringLiteral("Channels"), choiceTexts(ChannelChoices), page);
    const std::array<std::pair<QComboBox *, QString>, 3> rows = {{
        {Samples, QStringLiteral("Sample Rate")},
        {Bits, QStringLiteral("Bits Per Sample")},
        {Channels, QStringLiteral("Channels")},
    }};
    const std::array<int, 3> tops = {1260, 1920, 2550};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        place(rows[i].first, origin, 3030, tops[i], 855, 315);
        // Each caption ends a little short of its list.
        caption(rows[i].first, rows[i].second, page, Qt::AlignRight, origin, 1020, tops[i], 1890,
                315);
    }

    // A source's description is a phrase ("Monitor of Null Output"), so its list reaches across
    // the rest of the page.
    Input = list(QStringLiteral("Input"), {}, page);
    place(Input, origin, 3030, 3180, 2900, 315);
    caption(Input, QStringLiteral("Input"), page, Qt::AlignRight, origin, 1020, 3180, 1890, 315);

    // Beside the sample rate, where the page has room: a call may begin up to five seconds
    // before Record, from the input kept open meanwhile.
    QStringList seconds;
    for (int s = 0; s <= MaxPreRollMs / 1000; ++s)
        seconds << QStringLiteral("%1 s").arg(s);
    PreRoll = list(QStringLiteral("PreRoll"), seconds, page);
    place(PreRoll, origin, 5160, 1260, 770, 315);
    caption(PreRoll, QStringLiteral("Pre-roll"), page, Qt::AlignRight, origin, 3960, 1260, 1140,
            315);
}

void OptionsDialog::buildTriggersTab(QWidget *page, const QPoint &origin)
{
    QLabel *title = heading(QStringLiteral("Trigger Assignments"), page);
    title->move(QPoint(twipsToPixels(1860), twipsToPixels(690)) - origin);

    for (int n = 0; n < 4; ++n) {
        const int top = 1110 + 390 * n;
        comboTrigger[n] = list(QStringLiteral("comboTrigger%1").arg(n), {}, page);
        place(comboTrigger[n], origin, n == 0 ? 1065 : 1080, top, 2200, 315);
        caption(comboTrigger[n], QStringLiteral("Trigger %1").arg(n + 1), page, Qt::AlignLeft,
                origin, 390, top, 675, 315);
    }

    btnTrigger[1] = new QPushButton(QStringLiteral("Set defaults"), page);
    place(btnTrigger[1], origin, 3600, 1260, 1905, 300);
    btnTrigger[0] = new QPushButton(QStringLiteral("Set all to [INACTIVE]"), page);
    place(btnTrigger[0], origin, 3600, 1740, 1905, 300);
    for (int i = 0; i < 2; ++i) {
        btnTrigger[i]->setObjectName(QStringLiteral("btnTrigger%1").arg(i));
        btnTrigger[i]->setAutoDefault(false);
        fitText(btnTrigger[i]);
    }
    // Either button only chooses in the lists: nothing is stored or applied before Done.
    connect(btnTrigger[0], &QPushButton::clicked, this,
            [this] { selectTriggers(InactiveTriggers); });
    connect(btnTrigger[1], &QPushButton::clicked, this,
            [this] { selectTriggers(DefaultTriggerAssignments); });
}

void OptionsDialog::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Each difference in whole twips, halved with the remainder dropped.
    const int left = (pixelsToTwips(area.width()) - pixelsToTwips(width())) / 2;
    const int top = (pixelsToTwips(area.height()) - pixelsToTwips(height())) / 2;
    move(area.x() + twipsToPixels(left), area.y() + twipsToPixels(top));
}

void OptionsDialog::showFormat(const RecordingSettings &shown)
{
    const std::array<std::pair<QComboBox *, int>, 3> lists = {{
        {Samples, shown.samplesPerSec},
        {Bits, shown.bitsPerSample},
        {Channels, shown.channels},
    }};
    // A quantity the list does not hold, which neither the store nor the dialog gives, shows as
    // the first choice, as storing it would read back.
    for (const auto &[list, quantity] : lists)
        list->setCurrentIndex(std::max(0, list->findText(QString::number(quantity))));
}

int OptionsDialog::inputEntry(const QString &name, const QString &text)
{
    int index = Input->findData(name);
    if (index < 0) {
        Input->addItem(text, name);
        index = Input->count() - 1;
    }
    return index;
}

void OptionsDialog::showInput(const QString &name)
{
    Input->addItem(QStringLiteral("Default"), QString());
    // Until the server has listed its sources, the chosen one stands by its name.
    Input->setCurrentIndex(name.isEmpty() ? 0 : inputEntry(name, name));
}

void OptionsDialog::showSources()
{
    const pulse::CaptureSourceList listed = m_sources.result();
    if (!listed.sources) {
        qCWarning(lcSettings) << "the sound server's sources cannot be listed:"
                              << listed.error.c_str();
        return;
    }
    // The operator's choice so far stays chosen, listed or not.
    const QString chosen = Input->currentData().toString();
    Input->clear();
    Input->addItem(QStringLiteral("Default"), QString());
    for (const pulse::CaptureSource &source : *listed.sources)
        inputEntry(QString::fromStdString(source.name), QString::fromStdString(source.description));
    Input->setCurrentIndex(chosen.isEmpty() ? 0 : inputEntry(chosen, chosen));
    fitChoices(Input, static_cast<TabArea *>(SSTab1)->pageRect().width());
}

void OptionsDialog::LoadTriggerDisplay()
{
    QStringList texts;
    for (const QString &text : TriggerActionTexts)
        texts << text;
    for (QComboBox *list : comboTrigger) {
        list->clear();
        list->addItems(texts);
    }
}

void OptionsDialog::selectTriggers(const TriggerTable &actions)
{
    // An action with no text of its own (outside 0 to 4) leaves its list without a selection.
    for (std::size_t n = 0; n < comboTrigger.size(); ++n) {
        const int action = actions[n];
        comboTrigger[n]->setCurrentIndex(action >= 0 && action < comboTrigger[n]->count() ? action
                                                                                          : -1);
    }
}

RecordingSettings OptionsDialog::chosen() const
{
    RecordingSettings settings;
    settings.samplesPerSec = choiceIn(SampleRateChoices, Samples);
    settings.bitsPerSample = choiceIn(BitsPerSampleChoices, Bits);
    settings.channels = choiceIn(ChannelChoices, Channels);
    settings.inputDevice = Input->currentData().toString();
    settings.preRollMs = PreRoll->currentIndex() * 1000;
    // A list left without a choice gives -1.
    for (std::size_t n = 0; n < comboTrigger.size(); ++n)
        settings.triggers[n] = std::int16_t(comboTrigger[n]->currentIndex());
    return settings;
}

void OptionsDialog::handOverChoices()
{
    if (m_done)
        m_done(chosen());
    accept();
}
