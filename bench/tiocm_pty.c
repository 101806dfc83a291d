// SPDX-FileCopyrightText: 2026 Ostrel developers
// SPDX-License-Identifier: GPL-3.0-or-later

/* LD_PRELOAD shim for comparing with general serial terminals on a
 * pseudo-terminal. gtkterm gives up on a port where either of two things
 * fails, and both fail on a pty:
 * - the modem-line calls TIOCMGET/TIOCMSET/TIOCMBIS/TIOCMBIC: a pty has no
 *   modem lines. On a pty they are answered here as a line with DTR, RTS,
 *   CTS, DSR and CD up.
 * - finding the port's device in udev: a pty has no entry under
 *   /sys/dev/char. It is given the entry of /dev/tty (5:0) instead.
 * Every other call goes to the real function. */
#include <dlfcn.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

/* Unix 98 pty slaves have majors 136 to 143. */
static int IsPtyDevice(dev_t device) { return major(device) >= 136 && major(device) <= 143; }

static int IsPty(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && IsPtyDevice(st.st_rdev);
}

static int IsModemLineCall(unsigned long request)
{
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...);
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (IsModemLineCall(request) && IsPty(fd)) {
        if (request == TIOCMGET && arg)
            *(int*)arg = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CD;
        return 0;
    }
    if (!real)
        *(void**)&real = dlsym(RTLD_NEXT, "ioctl");
    return real(fd, request, arg);
}

struct udev;
struct udev_device;

struct udev_device* udev_device_new_from_devnum(struct udev* udev, char type, dev_t device)
{
    static struct udev_device* (*real)(struct udev*, char, dev_t);
    if (!real)
        *(void**)&real = dlsym(RTLD_NEXT, "udev_device_new_from_devnum");
    if (type == 'c' && IsPtyDevice(device))
        device = makedev(5, 0);
    return real(udev, type, device);
}
