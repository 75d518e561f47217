#pragma once
// Runs a test's file operations as an ordinary user. Permissions do not bind root, and CI runs
// as root: there the effective user becomes "nobody" for the life of the object, so that a
// read-only file or folder refuses writes as it does for a user. Files the test prepares
// beforehand must be reachable by that user (a folder of mode 0777, say).

#include <unistd.h>

class OrdinaryUser {
  public:
    OrdinaryUser() : wasRoot_(::geteuid() == 0) {
        if (wasRoot_) {
            ok_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        }
    }
    ~OrdinaryUser() {
        if (wasRoot_) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when root could not take the ordinary user's identity.
    bool Ok() const { return ok_; }

  private:
    static constexpr uid_t kNobody = 65534;
    bool wasRoot_;
    bool ok_ = true;
};
