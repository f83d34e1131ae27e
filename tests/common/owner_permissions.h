// Makes the file-permission bits bind the test process even when it runs as
// root: while a ScopedOwnerPermissions lives, the capabilities that let root
// pass over them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER) are off
// in the process's effective set, so a folder without write permission
// refuses new files to root as to anyone. They stay in the permitted set and
// come back when the scope ends. For any other user it changes nothing.
#ifndef VX_TESTS_OWNER_PERMISSIONS_H
#define VX_TESTS_OWNER_PERMISSIONS_H

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class ScopedOwnerPermissions {
public:
    ScopedOwnerPermissions() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        changed_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~ScopedOwnerPermissions() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    ScopedOwnerPermissions(const ScopedOwnerPermissions&) = delete;
    ScopedOwnerPermissions& operator=(const ScopedOwnerPermissions&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

#endif
