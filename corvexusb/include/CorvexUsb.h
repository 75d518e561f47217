/*
 * CorvexUsb.h - the device link library of KrdtlUsb (libCorvexUsb.so).
 *
 * Five plain C functions reach a KRD-TL device. Everything exchanged is a frame of at most
 * 4096 bytes: a two-byte big-endian total length, a two-byte big-endian type, the payload.
 *
 * Backend: chosen by the environment variable KRDTL_LINK when cxInit runs:
 *   "usb" - the default, also when KRDTL_LINK is unset or empty: a real device over libusb,
 *           found by its vendor and product id, KRDTL_USB_ID=vvvv:pppp (hexadecimal; default
 *           1209:000d; a value that is not an id finds no device);
 *   "sim" - the simulated device built into the library (README.md, "The simulated device").
 * Any other name finds no device: cxInit returns 0. A cxInit that chooses another backend than
 * the one before closes the earlier backend's device.
 *
 * Among several matching devices, KRDTL_DEVICE (read when cxInit runs) names the one to open: its
 * bus and port path as cxListDevices gives it ("1-1.4"), or its serial number; the simulated
 * device's id is "sim". Unset or empty: the first matching device. A value that names no attached
 * device finds none.
 *
 * Threads: one thread (the "UI thread") calls cxInit, cxOpen, cxSend and cxClose; one other
 * thread (the "receiver") calls cxRcv and cxClose. A cxSend or cxClose may come while the
 * receiver waits inside cxRcv for the same device; the library allows this. The caller holds
 * no lock around any call. The library starts no thread that outlives a call, apart from what
 * libusb itself needs.
 *
 * Blocking: cxInit, cxOpen and cxClose take as long as the system's USB requests they make
 * (milliseconds); cxOpen and cxClose also wait until the transfers in flight on an earlier opening
 * have come back, which they cancel. cxSend may take up to its send time limit (one second on USB;
 * the simulated device takes a frame at once). cxRcv waits up to 80 milliseconds for a frame.
 *
 * Device numbers: the program always passes 0. Any other number fails like a missing device:
 * cxOpen returns nonzero, cxSend and cxRcv a negative value, cxClose does nothing.
 */
#ifndef CORVEXUSB_H
#define CORVEXUSB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Largest frame, in bytes, in either direction; the capacity the receiver offers to cxRcv. */
#define CX_MAX_FRAME 4096

/*
 * Prepares the library and its backend. Caller: the UI thread, before every open attempt,
 * also again without cxClose in between.
 * Returns nonzero when a device may be opened now; 0 when none can (no device present, the
 * backend unavailable). A repeated call reuses what an earlier call prepared and leaves an open
 * device open. Until a first call, every cxOpen fails.
 */
int cxInit(void);

/*
 * Opens device `device`. Caller: the UI thread, after a nonzero cxInit; also for a device
 * that an earlier attempt opened and never closed (it is then reopened cleanly: a cxRcv still
 * waiting on the earlier opening returns a negative value, and no frame that reached the library
 * before the reopen is delivered).
 * Returns 0 when the device is open; nonzero when it could not be opened (the device is then
 * closed): CX_OPEN_ACCESS_DENIED when the device is present but the user may not open it (for
 * a device that appeared less than two seconds ago, while its permissions may still be being
 * set, CX_OPEN_FAILED instead); CX_OPEN_FAILED for every other reason.
 */
int cxOpen(int device);

/* cxOpen results besides 0. */
#define CX_OPEN_FAILED 1
#define CX_OPEN_ACCESS_DENIED 2

/*
 * Sends one frame of `length` bytes (4 to 4096, the frame's own length field) from `frame`.
 * Caller: the UI thread; one call per frame, nothing is resent.
 * Blocks until the device has taken the frame, for up to the send time limit (one second on
 * USB); a cxClose meanwhile, or the loss of the device, ends the wait with a negative result.
 * Returns:
 *   `length`      the device took the whole frame;
 *   0 to length-1 a short send: the device took only that many bytes before the time limit ran
 *                 out or the transfer failed with the device still present (0 also when the
 *                 transfer could not be started); the rest was not sent;
 *   below 0       the link failed or is not open (every negative value means the same: device
 *                 lost).
 * A `length` outside 4 to 4096 or a null `frame` sends nothing and returns 0.
 * `frame` is only read, and only during the call.
 */
int cxSend(int device, int length, const void* frame);

/*
 * Receives one frame into `buffer` of `capacity` bytes (the receiver offers 4096).
 * Caller: the receiver thread only.
 * Waits until a frame arrives: an idle caller sleeps instead of spinning, and its wait costs
 * nothing. A cxClose, a reopen or the loss of the device ends the wait at once with a negative
 * result, and a cxSend that fails with a negative result ends it too; when nothing at all
 * happens for 2 seconds, the call returns 0.
 * Returns:
 *   below 0       the link is lost (device unplugged, link failed, or not open);
 *   0             no frame arrived within the 2 seconds;
 *   1 to capacity one whole frame of that many bytes lies at the start of `buffer`;
 *   above capacity a frame longer than the buffer arrived: its first `capacity` bytes were
 *                  stored and the rest is gone. The value is the frame's length, except on USB
 *                  for a transfer longer than 4096 bytes and one packet, which is reported as
 *                  4096 plus the packet size, or one more. The next call delivers the next
 *                  frame whole; the caller treats the result as an error.
 * A frame never spans two calls. A `capacity` below 1 or a null `buffer` returns a negative
 * value and takes no frame.
 */
int cxRcv(int device, int capacity, void* buffer);

/*
 * Closes device `device`. Callers: the UI thread (close command, shut-down) and the receiver
 * (after a failed cxRcv). Safe in every state: twice in a row, with nothing open, and while
 * the receiver waits in cxRcv (which then returns a negative result soon).
 * Blocks until the transfers in flight, which it cancels, have come back and no other thread
 * waits in cxSend or cxRcv; a close that another thread has begun is waited for.
 * Returns 0; callers do not examine the result.
 */
int cxClose(int device);

/*
 * Beside the five link functions, and needed by none of them: the devices that may be opened now.
 * Another implementation of the five may lack it: a caller that is to run with one refers to it
 * weakly (#pragma weak cxListDevices) and does without it when its address is null.
 */

/* One attached device that the backend named by KRDTL_LINK would consider. */
typedef struct CxDeviceInfo {
    char id[32];       /* what KRDTL_DEVICE takes: bus and port path ("1-1.4"), or "sim" */
    char serial[128];  /* the device's serial number; empty when it has none */
    char product[128]; /* the device's product string; empty when it has none */
    char node[64];     /* the device node the user must be allowed to open; empty for the sim */
    unsigned short vendorId;
    unsigned short productId;
    int access; /* 0: this user may open it now; else CX_OPEN_ACCESS_DENIED, CX_DEVICE_BUSY
                   or CX_OPEN_FAILED; 0 without a look when `probe` was 0 */
    int chosen; /* nonzero: the device cxOpen would open now (KRDTL_DEVICE, else the first) */
    int open;   /* nonzero: this process has it open through the library now */
} CxDeviceInfo;

/* A device that another program holds: cxListDevices's access only. */
#define CX_DEVICE_BUSY 3

/*
 * Describes the matching devices attached now, in the order the backend named by KRDTL_LINK
 * (read at this call, like KRDTL_USB_ID and KRDTL_DEVICE) looks through them, in up to `capacity`
 * entries of `devices`. With `probe` nonzero each device that this process does not hold is
 * opened and its interface claimed and released, to tell whether the user may open it; with 0
 * no device is touched. Caller: the UI thread, at any time; it changes no link state.
 * Returns the number of matching devices (more than `capacity` when they did not all fit), or a
 * negative value when the backend is unknown or cannot look for devices.
 */
int cxListDevices(CxDeviceInfo* devices, int capacity, int probe);

#ifdef __cplusplus
}
#endif

#endif /* CORVEXUSB_H */
