// Texts the translator answers with. The driver accepts most replies by their
// exact length alone, so every fixed text is checked against its length here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace translator_sim {

// Lengths the driver reads for each exchange.
inline constexpr std::size_t accessReplyLength = 20;
inline constexpr std::size_t logonReplyLength = 23;
inline constexpr std::size_t passwordReplyLength = 41;
inline constexpr std::size_t openLinkReplyLength = 74;
inline constexpr std::size_t linkPasswordReplyLength = 40;
inline constexpr std::size_t closeLinkReplyLength = 59;
inline constexpr std::size_t logoffReplyLength = 11;
inline constexpr std::size_t listReplyLength = 430;
inline constexpr std::size_t setpointReplyLength = 36;
inline constexpr std::size_t switchOffReplyLength = 36;  // state 0
inline constexpr std::size_t switchOnReplyLength = 33;   // state 1

// Lines end with a line feed and then a carriage return, so that every line
// after a carriage return starts with its own first character (a "P" for a
// point line). "*" at the start of a line is the translator's command prompt.
inline constexpr std::string_view accessAccepted = "\n\rACCESS ACCEPTED\n\r*";
inline constexpr std::string_view passwordPrompt = "\n\rPLEASE ENTER PASSWORD";
inline constexpr std::string_view passwordAccepted = "\n\rPASSWORD ACCEPTED\n\rYOU ARE LOGGED ON\n\r*";
inline constexpr std::string_view passwordRefused = "\n\rINVALID PASSWORD\n\rYOU ARE LOGGED OFF\n\r*";
inline constexpr std::string_view linkPasswordAccepted = "\n\rLINK PASSWORD ACCEPTED\n\rLINK OPENED\n\r*";
inline constexpr std::string_view linkPasswordRefused = "\n\rINVALID LINK PASSWORD\n\rLINK REFUSED\n\r*";
inline constexpr std::string_view noLinkToClose = "\n\rCLOSE LINK REQUESTED\n\rNO LINK TO ANY CHILLER IS ACTIVE\n\r*";
inline constexpr std::string_view loggedOff = "\n\rGOODBYE\n\r";

// Error answers. None of them has a length that the driver waits for, so a
// driver that sent a telegram in the wrong state sees a failed exchange.
inline constexpr std::string_view pleaseLogOn = "\n\rPLEASE LOG ON FIRST\n\r*";
inline constexpr std::string_view noLinkOpen = "\n\rNO LINK TO CHILLER OPEN\n\r*";
inline constexpr std::string_view notRecognised = "\n\rCOMMAND NOT RECOGNISED\n\r*";
inline constexpr std::string_view noSuchPoint = "\n\rNO SUCH POINT\n\r*";
inline constexpr std::string_view valueOutOfRange = "\n\rSETPOINT VALUE OUT OF RANGE\n\r*";
inline constexpr std::string_view emptyLinePrompt = "\n\r*";

static_assert(accessAccepted.size() == accessReplyLength);
static_assert(passwordPrompt.size() == logonReplyLength);
static_assert(passwordAccepted.size() == passwordReplyLength);
static_assert(passwordRefused.size() == passwordReplyLength);
static_assert(linkPasswordAccepted.size() == linkPasswordReplyLength);
static_assert(linkPasswordRefused.size() == linkPasswordReplyLength);
static_assert(noLinkToClose.size() == closeLinkReplyLength);
static_assert(loggedOff.size() == logoffReplyLength);

// "open link AA,BB": 74 bytes, ends with the link password prompt.
std::string OpenLinkReply(int bus, int chiller);
// "close link" with a link open: 59 bytes.
std::string CloseLinkReply(int bus, int chiller);
// Accepted on/off write: begins with "P" and the point; 36 bytes for state 0, 33 for state 1.
std::string SwitchReply(int point, bool energized);
// Accepted setpoint write: begins with "P" and the point, shows the new value; 36 bytes.
std::string SetpointReply(int point, double value);
// A list or write telegram for a unit that is not on the translator.
std::string UnitNotResponding(int unit);
// "open link" to a chiller that is not on the translator.
std::string ChillerNotAnswering(int bus, int chiller);

}  // namespace translator_sim
