// The Win32 device control block the serial back end writes, checked on the
// build machine against a stand-in record of the same layout.
#include <gtest/gtest.h>

#include <cstring>

#include "serial/dcb_settings.h"

namespace {

using vorev::DCB;

// Every flag the line settings should clear and every member they should keep is set nonzero over
// a zeroed record. A cleared flag and a kept member then both stand out from the zero-filled rest.
DCB DeviceConfiguration() {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = 1200;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutxCtsFlow = 1;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    dcb.fNull = 1;
    dcb.fAbortOnError = 1;
    dcb.fDsrSensitivity = 1;
    dcb.XonLim = 111;
    dcb.XoffLim = 222;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.EofChar = 0x1A;
    dcb.EvtChar = 0x05;
    return dcb;
}

TEST(DcbSettings, LineSettingsAndWhatTheDeviceKeeps) {
    DCB dcb = DeviceConfiguration();
    // Only the low byte of each of the three line words counts, so 0x0107 gives byte size 7 and
    // the 0x01 and 0x03 high bytes of the next two are dropped. The handshake word 8 sets neither
    // DTR nor RTS control.
    vorev::ApplyLineSettings(dcb, vorev::LineSettings{9600, 0x0107, 0x0102, 0x0302, 8});
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 7);  // low bytes only
    EXPECT_EQ(dcb.StopBits, 2);
    EXPECT_EQ(dcb.Parity, 2);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDsrSensitivity, 0u);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fErrorChar, 0u);
    EXPECT_EQ(dcb.fNull, 0u);
    EXPECT_EQ(dcb.fAbortOnError, 0u);
    EXPECT_EQ(static_cast<unsigned char>(dcb.ErrorChar), 0xFC);
    EXPECT_EQ(dcb.fDtrControl, vorev::DTR_CONTROL_DISABLE);
    EXPECT_EQ(dcb.fRtsControl, vorev::RTS_CONTROL_DISABLE);
    // Members the device's own configuration keeps.
    EXPECT_EQ(dcb.fTXContinueOnXoff, 1u);
    EXPECT_EQ(dcb.XonLim, 111);
    EXPECT_EQ(dcb.XoffLim, 222);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.EofChar, 0x1A);
    EXPECT_EQ(dcb.EvtChar, 0x05);
    EXPECT_EQ(dcb.DCBlength, sizeof dcb);
}

TEST(DcbSettings, HandshakeWordDrivesDtrAndRts) {
    struct Case {
        std::uint16_t handshake;
        std::uint32_t dtr;
        std::uint32_t rts;
    };
    // The cases say that a 0x0001 or 0x0100 bit enables DTR and wins over 0x8000, which alone
    // gives DTR handshaking. A 0x0002 or 0x0200 bit enables RTS and wins over 0x3000 (RTS
    // handshaking) and 0x2000 (toggling). 0x0008 and the bits of 0x4C7C change neither line.
    const Case cases[] = {
        {0x0000, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_DISABLE},
        {0x0008, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_DISABLE},
        {0x0001, vorev::DTR_CONTROL_ENABLE, vorev::RTS_CONTROL_DISABLE},
        {0x0100, vorev::DTR_CONTROL_ENABLE, vorev::RTS_CONTROL_DISABLE},
        {0x8101, vorev::DTR_CONTROL_ENABLE, vorev::RTS_CONTROL_DISABLE},
        {0x8000, vorev::DTR_CONTROL_HANDSHAKE, vorev::RTS_CONTROL_DISABLE},
        {0x0200, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_ENABLE},
        {0x0002, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_ENABLE},
        {0x3000, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_HANDSHAKE},
        {0x2000, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_TOGGLE},
        {0x2202, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_ENABLE},
        {0xFFFF, vorev::DTR_CONTROL_ENABLE, vorev::RTS_CONTROL_ENABLE},
        {0x4C7C, vorev::DTR_CONTROL_DISABLE, vorev::RTS_CONTROL_DISABLE},  // no bit with an effect
    };
    for (const Case& c : cases) {
        DCB dcb = DeviceConfiguration();
        // The other words stay fixed so only the handshake varies; whatever it holds, CTS, DSR and
        // XON/XOFF output flow control stay off.
        vorev::ApplyLineSettings(dcb, vorev::LineSettings{9600, 8, 0, 0, c.handshake});
        EXPECT_EQ(dcb.fDtrControl, c.dtr) << std::hex << c.handshake;
        EXPECT_EQ(dcb.fRtsControl, c.rts) << std::hex << c.handshake;
        EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
        EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
        EXPECT_EQ(dcb.fOutX, 0u);
    }
}

}  // namespace
