/*
 * vorev: serial driver for chiller units behind a protocol translator.
 *
 * The host loads the library and calls its single entry point, LumMain, with a
 * DriverRequest whose command code selects the service. Every record below is
 * laid out one member per 32-bit word of the host's block, in order, pointers
 * as real pointers, natural alignment: on a 32-bit target the offsets are the
 * host's own, on x86_64 the same declarations give the natural LP64 layout.
 *
 * The driver keeps no state between calls except in the StationContext that
 * the host allocates (zero-filled, of the size GetDriverInfo reports) and hands
 * over with every request for that station. The driver writes its diagnostics
 * through the host's exported function err(level, format, ...).
 */
#ifndef VOREV_LUM_H
#define VOREV_LUM_H

#include <stdint.h>

#if defined(_WIN32)
#define LUM_CALL __stdcall
#define LUM_EXPORT
#else
#define LUM_CALL
#define LUM_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Command codes: DriverRequest.command. Codes 0, 8, 9 and above 15 have no
 * handler: LumMain returns LUM_REFUSED and touches nothing. */
enum LumCommand {
    LUM_COLD_START = 1,        /* params: ColdStartParams */
    LUM_WARM_START = 2,        /* params: WarmStartParams */
    LUM_SINGLE_PARSE = 3,      /* params: ParseParams */
    LUM_BLOCK_PARSE = 4,       /* params: ParseParams */
    LUM_SINGLE_READ = 5,       /* always refused */
    LUM_BLOCK_READ = 6,        /* params: BlockReadParams */
    LUM_SINGLE_WRITE = 7,      /* params: SingleWriteParams */
    LUM_BLOCK_WRITE = 10,      /* always refused */
    LUM_END_LUM = 11,          /* no params */
    LUM_CLOSE_COM = 12,        /* no params */
    LUM_REOPEN_COM = 13,       /* no params */
    LUM_GET_DRIVER_INFO = 14,  /* params: DriverInfo; context may be null */
    LUM_CHANGE_LUM_PARAMS = 15 /* params: ChangeLumParams */
};

/* Result codes returned by LumMain. */
enum LumResult {
    LUM_DONE = 0,
    LUM_REFUSED = 1,      /* unsupported command or point, invalid tag, or failed on the line */
    LUM_DEVICE_FAILED = 2 /* device open/close failed; in BlockRead also logon, link or list reply */
};

/* Point kinds, as character codes of the tag address's first letter. */
enum LumPointKind {
    LUM_CONTROL_POINT = 67, /* 'C' */
    LUM_MONITOR_POINT = 77  /* 'M' */
};

#define LUM_VALUES_PER_BLOCK 83
#define LUM_DEVICE_NAME_SIZE 12 /* at most 11 characters and a zero byte */
#define LUM_RX_SIZE 3001
#define LUM_CONTEXT_SIZE 3060

/* Handshake word of PortSettings: only these bits have an effect, tested in
 * this order (first match decides). */
#define LUM_DTR_ENABLE_MASK 0x0101u
#define LUM_DTR_HANDSHAKE 0x8000u
#define LUM_RTS_ENABLE_MASK 0x0202u
#define LUM_RTS_HANDSHAKE 0x1000u
#define LUM_RTS_TOGGLE 0x2000u

/* Device name and line settings in force (22 bytes). */
typedef struct PortSettings {
    char name[LUM_DEVICE_NAME_SIZE]; /* "COM1", "/dev/ttyS0", "ttyUSB0"; "NUL" is the null device */
    uint16_t baud;                   /* bits per second */
    uint16_t dataBits;               /* bits per character */
    uint16_t stopBits;               /* 0 one, 1 one and a half, 2 two */
    uint16_t parity;                 /* 0 none, 1 odd, 2 even, 3 mark, 4 space */
    uint16_t handshake;              /* DTR/RTS control bits, see above */
} PortSettings;

/* Per-station state, allocated zero-filled by the host at LUM_CONTEXT_SIZE
 * bytes and laid out and filled by the driver alone. */
typedef struct StationContext {
    int32_t timeout;           /* read time-out for replies, 10 ms units */
    int32_t portInUse;         /* the host's use-a-port word from ColdStart */
    uint32_t port;             /* open device handle; 0 when none is open */
    PortSettings portSettings; /* device name and line settings in force */
    uint8_t loggedOn;          /* 1 once logged on to the translator */
    char rx[LUM_RX_SIZE];      /* receive buffer: replies and collected monitor text */
    int32_t translator;        /* 0 YORK TALK comms TRANSLATOR, 1 TRANSLATOR XL */
    char command[16];          /* the monitor list telegram */
    int32_t chillerOpen;       /* 1 once the TRANSLATOR XL link is open */
} StationContext;

/* The record the host passes to LumMain. */
typedef struct DriverRequest {
    StationContext* context; /* the station's state; may be null for GetDriverInfo */
    int32_t command;         /* LumCommand */
    int32_t station;         /* station number; names the station's init file */
    int32_t reserved;        /* never read */
    void* params;            /* the command's parameter block */
} DriverRequest;

/* GetDriverInfo: written entirely by the driver. The two texts are constant
 * data of the library; the host must not free or change them. */
typedef struct DriverInfo {
    int32_t hostWord80;        /* always 80 */
    const char* equipmentName; /* "YORK INTERNATIONAL" */
    const char* banner;        /* framed banner, code page 437, 379 bytes */
    int32_t contextSize;       /* LUM_CONTEXT_SIZE: bytes of StationContext to allocate */
    int32_t hostWord4;         /* always 4 */
    uint16_t defaultBaud;      /* 9600 */
    uint16_t defaultDataBits;  /* 8 */
    uint16_t defaultStopBits;  /* 0: one */
    uint16_t defaultParity;    /* 0: none */
    int32_t hostWord1;         /* always 1 */
} DriverInfo;

/* ColdStart: read the init file, open and configure the device, close the
 * translator's link and log off. The handshake is not taken from the host. */
typedef struct ColdStartParams {
    char deviceName[LUM_DEVICE_NAME_SIZE]; /* zero-terminated, at most 11 characters */
    int32_t usePort;                       /* 0: the station has no serial device */
    int32_t timeout;                       /* read time-out, 10 ms units */
    uint16_t baud;
    uint16_t dataBits;
    uint16_t stopBits;
    uint16_t parity;
} ColdStartParams;

/* WarmStart: close the link, log off, forget logon and link state. */
typedef struct WarmStartParams {
    uint16_t station; /* only logged */
} WarmStartParams;

/* ChangeLumParams: new device name, time-out and line settings, then reopen. */
typedef struct ChangeLumParams {
    char deviceName[LUM_DEVICE_NAME_SIZE]; /* zero-terminated, at most 11 characters */
    int32_t timeout;                       /* 10 ms units; 0 keeps the current one */
    uint16_t baud;                         /* 0 keeps all four line settings */
    uint16_t dataBits;
    uint16_t stopBits;
    uint16_t parity;
} ChangeLumParams;

/* SingleParse and BlockParse: check and decompose one tag address. */
typedef struct ParseParams {
    const char* address; /* zero-terminated tag address text */
    int32_t hostWord1;   /* the host's own; neither read nor written */
    int32_t hostWord2;   /* the host's own; neither read nor written */
    int32_t count;       /* read by BlockParse only: must be 84 */
    int32_t unit;        /* written: unit number */
    int32_t pointKind;   /* written: LumPointKind */
    int32_t pointNumber; /* written: point number */
    int32_t always255;   /* written: 255 */
    int32_t always32;    /* written: 32 */
} ParseParams;

/* BlockRead (values points to LUM_VALUES_PER_BLOCK floats) and SingleWrite
 * (values points to the one float to write) share one layout. */
typedef struct BlockReadParams {
    const char* tagName; /* zero-terminated; shown in messages */
    int32_t unread1;
    int32_t unit;        /* as parsed; only the low four bits are used */
    int32_t pointKind;   /* LumPointKind */
    int32_t pointNumber; /* as parsed; used by SingleWrite */
    int32_t unread2;
    int32_t unread3;
    int32_t unread4;
    int32_t blockSize; /* only shown in messages */
    int32_t unread5;
    float* values; /* BlockRead: the host's 83 values; SingleWrite: the value */
} BlockReadParams;

typedef BlockReadParams SingleWriteParams;

/* The driver's only export. */
LUM_EXPORT int32_t LUM_CALL LumMain(DriverRequest* request);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VOREV_LUM_H */
