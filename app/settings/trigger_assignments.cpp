/*
 * Defines the shared trigger table, all inactive until other code fills it.
 */
#include "app/settings/trigger_assignments.h"

TriggerTable TriggerAssignments = {TriggerInactive, TriggerInactive, TriggerInactive,
                                   TriggerInactive};
