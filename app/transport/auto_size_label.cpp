#include "app/transport/auto_size_label.h"

#include <QLayout>
#include <QList>
#include <QWidgetItem>

namespace {

// Places nothing itself: it only hears, through invalidate(), that a child's size hint may have
// changed, and then fits every auto-size label it holds. QLabel calls that from each setter
// that changes what it shows, so no setter of its own is needed.
class FitLabelsLayout : public QLayout
{
public:
    explicit FitLabelsLayout(QWidget *parent) : QLayout(parent)
    {
        // The parent keeps the size it is given; the labels are not to decide it.
        setSizeConstraint(QLayout::SetNoConstraint);
        setContentsMargins(0, 0, 0, 0);
    }
    ~FitLabelsLayout() override { qDeleteAll(m_items); }

    static FitLabelsLayout *of(QWidget *parent)
    {
        if (auto *layout = dynamic_cast<FitLabelsLayout *>(parent->layout()))
            return layout;
        return new FitLabelsLayout(parent);
    }

    void add(AutoSizeLabel *label)
    {
        addChildWidget(label);
        m_items.append(new QWidgetItem(label));
        label->fit();
    }

    void invalidate() override
    {
        QLayout::invalidate();
        fitAll();
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        fitAll();
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    QSize sizeHint() const override { return {}; }

private:
    void fitAll()
    {
        for (QLayoutItem *item : std::as_const(m_items))
            if (auto *label = qobject_cast<AutoSizeLabel *>(item->widget()))
                label->fit();
    }

    QList<QLayoutItem *> m_items;
};

} // namespace

AutoSizeLabel::AutoSizeLabel(const QString &text, QPoint anchorAt, Anchor anchor, QWidget *parent)
    : QLabel(text, parent), m_anchorAt(anchorAt), m_anchor(anchor)
{
    FitLabelsLayout::of(parent)->add(this);
}

void AutoSizeLabel::fit()
{
    // The size hint already holds the font of the parent, since the label was made inside it.
    const QSize size = sizeHint();
    const int left =
        m_anchor == Anchor::TopCentre ? m_anchorAt.x() - size.width() / 2 : m_anchorAt.x();
    const QRect place(left, m_anchorAt.y(), size.width(), size.height());
    if (geometry() != place)
        setGeometry(place);
}
