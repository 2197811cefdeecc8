/*
 * Adds a user at each initialisation and removes one at shutdown.
 */
#include "vekplatform/raster/library.h"

#include "host/user_count.h"

namespace {

vek::UserCount users;

}  // namespace

bool RIPInitialize() {
    users.Add();
    return true;
}

bool RIPShutdown() {
    return users.Remove();
}
