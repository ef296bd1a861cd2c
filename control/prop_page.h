#pragma once

#include "platform/ole/ole_property_page.h"

// The control's only property page, "General": an empty child dialog that binds no field.
class CTapevinePropPage : public OlePropertyPage
{
public:
    CTapevinePropPage();

protected:
    void createControls(QWidget *page) override;
};
