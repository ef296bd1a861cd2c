#pragma once

#include "platform/ole/control_interfaces.h"
#include "platform/ole/module_count.h"

#include <atomic>

// The base of a property page: a child dialog of a given size in dialog units and a caption,
// shown as one tab of a control's property frame. A page supplies its content and what Apply
// does; one that binds no field has neither.
class OlePropertyPage : public IPropertyPage
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    HRESULT GetTitle(QString *title) override;
    HRESULT GetSize(QSize *dialogUnits) override;
    HRESULT Activate(QWidget *parent, QWidget **page) override;
    HRESULT Apply() override;

protected:
    OlePropertyPage(ModuleCount &module, const QString &caption, const QSize &dialogUnits);
    virtual ~OlePropertyPage();

    // Fills the page's widget with its controls.
    virtual void createControls(QWidget *) {}
    // Moves data between the page's controls and the objects it edits.
    virtual void DoDataExchange(bool) {}

private:
    ModuleCount &m_module;
    QString m_caption;
    QSize m_size;
    std::atomic<std::uint32_t> m_references{1};
};
