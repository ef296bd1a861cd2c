/*
 * Defines the log category; debug messages stay off unless logging rules enable them.
 */
#include "platform/player/player_log.h"

Q_LOGGING_CATEGORY(lcPlayer, "platform.player", QtInfoMsg)
