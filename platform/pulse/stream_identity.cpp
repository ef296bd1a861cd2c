/*
 * Sets three fixed strings on the caller's property list, each replacing any value already under
 * its key.
 */
#include "platform/pulse/stream_identity.h"

namespace pulse {

void addStreamIdentity(pa_proplist *properties)
{
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, ApplicationId);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, ApplicationIconName);
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, MediaRole);
}

} // namespace pulse
