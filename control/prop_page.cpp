#include "control/prop_page.h"

#include "control/module/module.h"
#include "control/module/resources.h"

#include <QWidget>

CTapevinePropPage::CTapevinePropPage()
    : OlePropertyPage(moduleCount(), loadString(IDS_TAPEVINE_PPG_CAPTION),
                      loadDialog(IDD_PROPPAGE_TAPEVINE).units.size())
{
}

void CTapevinePropPage::createControls(QWidget *page)
{
    // Dialog 101 has no items; its content is built from the template all the same, so the
    // page follows its resource.
    createChildDialog(loadDialog(IDD_PROPPAGE_TAPEVINE), page);
}
