/*
 * Defines the module's identifiers, parsed from their text form during static initialization.
 */
#include "control/module/identifiers.h"

#include "interface/tapevine_class.h"

namespace {
GUID parse(const char *text)
{
    // The parse result is dereferenced untested, so each text passed in must be a well-formed
    // GUID.
    return *GUID::fromString(QString::fromLatin1(text));
}
} // namespace

const CLSID CLSID_Tapevine = parse(Tapevine::ClassIdText);
const IID IID_DTapevine = parse("{FF7B37E1-9BCD-11CF-9820-00400519B8D3}");
const IID IID_DTapevineEvents = parse("{FF7B37E2-9BCD-11CF-9820-00400519B8D3}");
const GUID LIBID_TapevineLib = parse("{FF7B37E3-9BCD-11CF-9820-00400519B8D3}");
const CLSID CLSID_TapevinePropPage = parse("{FF7B37E4-9BCD-11CF-9820-00400519B8D3}");
