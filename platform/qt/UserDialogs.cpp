/*
 * Chooses who answers the dialogs: the seam installed by the innermost scope, which must outlive
 * that scope, or Qt dialogs built on first use.
 */
#include "platform/qt/UserDialogs.h"

#include "platform/qt/QtUserDialogs.h"

namespace {

UserDialogs* installed = nullptr;

}  // namespace

UserDialogs& CurrentUser() {
    if (installed) return *installed;
    static QtUserDialogs qtDialogs;
    return qtDialogs;
}

UserDialogsScope::UserDialogsScope(UserDialogs& user) : previous_(installed) { installed = &user; }

UserDialogsScope::~UserDialogsScope() { installed = previous_; }
