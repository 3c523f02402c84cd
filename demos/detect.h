// Which game recorded a demo: decided by the path's last three characters (the three before
// ".gz" for a compressed demo; ".mvd2" whole) and, for the three extensions that several games
// share, by the first game-specific path prefix in the file; a multi-view demo by how its first
// frame begins, a Quake II one by its magic.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/damaged_demo.h"
#include "demos/demo_source.h"

namespace demos {

// The scan's read size: large enough that the per-block work vanishes beside the reading, small
// enough to stay in the processor's cache while it is searched.
inline constexpr std::size_t kDetectBlockSize = 128 * 1024;

// The type codes of demos of other games that share the ".dem" extension: known so that they are
// named, and never started in a game of ours.
inline constexpr const char* kHalfLifeDemoType = "HL";
inline constexpr const char* kSourceDemoType = "SOURCE";

// The demo type code ("Q1", "H2", "QW", "HW", "Q2", "SIN", "CIN", "MVD", "MVD2", or a foreign
// one above), or empty when the type cannot be told. The demo's name (a file's path, a name in an archive) gives the
// extension. A file that cannot be read is a platform::Failure; a compressed one whose data breaks
// off before the answer, a DamagedDemo. Once `stop` is requested the scan ends within its next
// block, with no type.
std::string DetectDemoType(const DemoSource& demo, std::stop_token stop = {});

// kHalfLifeDemoType or kSourceDemoType when the demo begins with that engine's magic ("HLDEMO",
// "HL2DEMO", each ended by a zero byte), or empty.
std::string ForeignDemoType(const DemoSource& demo);
// What a foreign demo is, for the lists and messages ("a Half-Life demo"); empty for every type
// Reelrun plays and for an unknown one.
std::string ForeignDemoName(std::string_view type);
// What follows a foreign demo's name in the lists and messages.
inline constexpr const char* kNotPlayedNote = ": Reelrun does not play it";

// True when the demo begins as a QuakeWorld multi-view demo: frames of a time byte and a type
// byte, where the first frame that carries a message (after any that set sequence numbers) holds
// the server data of protocol 28, after any FTE or MVDSV extension headers.
bool BeginsAsMultiviewDemo(const DemoSource& demo);

// True when the demo begins as a Quake II multi-view demo (Q2PRO's): the magic "MVD2", then a
// first message that holds the server data of protocol 37.
bool BeginsAsQuake2MultiviewDemo(const DemoSource& demo);

// The type code of the signature of `extension` ("dem", "qwd" or "dm2") that begins at the lowest
// position of the demo (inflated when compressed), or empty. Streams the file in large blocks:
// memory use does not grow with the file's size.
std::string ScanForSignature(const DemoSource& demo, std::string_view extension,
                             std::stop_token stop = {});

}  // namespace demos
