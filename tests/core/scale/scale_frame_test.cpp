/*
 * Checks how ScaleFrameDecoder cuts a byte stream into frames and how ScaleHex turns byte strings
 * into text and back. A decoder keeps state between add calls: the unfinished tail of one chunk is
 * completed by the next, so the order of the calls within a test matters. A frame comes back from
 * the add call that brings its terminator, and payloads reduces frames to their bytes for
 * comparison.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"

#include "core/scale/scale_frame.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

QByteArray crlf(const char* text) { return QByteArray(text) + "\r\n"; }

std::vector<QByteArray> payloads(const std::vector<ScaleFrame>& frames) {
  std::vector<QByteArray> out;
  for (const auto& f : frames) out.push_back(f.bytes);
  return out;
}

TEST(ScaleFrameDecoderTest, CutsTheStreamAtTheTerminatorAcrossChunks) {
  testing::ManualClock clock;
  ScaleFrameDecoder decoder(256, QByteArray("\r\n"), &clock);
  EXPECT_TRUE(decoder.add("12.5kg\r").empty());
  // The held \r and this \n form one terminator, so the frame ends here, while 7 waits for its
  // own.
  const auto frames = decoder.add("\n7");
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].bytes, "12.5kg");
  EXPECT_EQ(frames[0].terminator, "\r\n");
  EXPECT_EQ(frames[0].at, clock.now());
  EXPECT_EQ(payloads(decoder.add("\r\n")), std::vector<QByteArray>{"7"});
  // The first \r\n pairs enclose nothing, and empty frames are not reported, so A is the only
  // result.
  EXPECT_EQ(payloads(decoder.add("\r\n\r\nA\r\n")), std::vector<QByteArray>{"A"});
  EXPECT_TRUE(decoder.add(QByteArray()).empty());
}

TEST(ScaleFrameDecoderTest, RealScaleOutputByteByByteAndInOneGo) {
  // A counter scale's continuous output: stable, moving, overload, with
  // garbage between frames and a frame cut in the middle.
  const QByteArray stream = QByteArray("ST,GS,+  1.250kg\r\n") + "US,GS,+  1.262kg\r\n" + QByteArray("\x00\xff\x13", 3) +
                            "\r\nOL,GS,+  9.999kg\r\n" + "ST,GS,+  0.4";
  ScaleFrameDecoder whole(256, "\r\n");
  ScaleFrameDecoder bytewise(256, "\r\n");
  std::vector<QByteArray> byBytes;
  for (const char c : stream) {
    for (const auto& f : bytewise.add(QByteArray(1, c))) byBytes.push_back(f.bytes);
  }
  // The tail with 0.4 is absent because no terminator follows it. The garbage bytes have one on
  // either side and so count as a frame.
  const std::vector<QByteArray> expected{"ST,GS,+  1.250kg", "US,GS,+  1.262kg", QByteArray("\x00\xff\x13", 3),
                                         "OL,GS,+  9.999kg"};
  EXPECT_EQ(payloads(whole.add(stream)), expected);
  EXPECT_EQ(byBytes, expected);
}

TEST(ScaleFrameDecoderTest, WithoutTerminatorEveryChunkIsAFrame) {
  ScaleFrameDecoder decoder(4, QByteArray());
  EXPECT_EQ(payloads(decoder.add("AB")), std::vector<QByteArray>{"AB"});
  // Six bytes pass a limit of 4: with an empty terminator the length limit does not apply.
  EXPECT_EQ(payloads(decoder.add("CDEFGH")), std::vector<QByteArray>{"CDEFGH"});
  EXPECT_TRUE(decoder.add(QByteArray()).empty());
}

TEST(ScaleFrameDecoderTest, OverlongFramesAreDroppedAtTheirTerminator) {
  ScaleFrameDecoder small(8, "\r\n");
  EXPECT_EQ(payloads(small.add("0123456789\r\nOK\r\n")), std::vector<QByteArray>{"OK"});

  ScaleFrameDecoder decoder(256, "\r\n");
  // The limit is exclusive: with 256, a payload of 255 bytes passes and one of 256 is dropped.
  EXPECT_EQ(payloads(decoder.add(QByteArray(255, 'x') + "\r\n")).size(), 1u);
  EXPECT_TRUE(decoder.add(QByteArray(256, 'x') + "\r\n").empty());
  EXPECT_EQ(payloads(decoder.add(crlf("next"))), std::vector<QByteArray>{"next"});
}

TEST(ScaleFrameDecoderTest, AStreamWithoutTerminatorsStaysBounded) {
  ScaleFrameDecoder decoder(256, "\r\n");
  QByteArray noise(1 << 20, 'N');
  for (int i = 0; i < noise.size(); i += 7) noise[i] = char(i * 31);
  // A CRLF inside the noise would end the overlong frame early.
  noise.replace("\r\n", "..");
  EXPECT_TRUE(decoder.add(noise).empty());
  // The terminator split across the overflow cut is still seen.
  EXPECT_TRUE(decoder.add("\r").empty());
  EXPECT_TRUE(decoder.add("\n").empty());
  // Had the split terminator been missed, this frame would be swallowed as the rest of the
  // overlong one.
  EXPECT_EQ(payloads(decoder.add(crlf("ST,GS,+  1.000kg"))), std::vector<QByteArray>{"ST,GS,+  1.000kg"});
}

TEST(ScaleHexTest, ParsesTheAcceptedSpellings) {
  for (const char* text : {"0D0A", "0d 0a", "0x0D,0x0A", "0D:0A", "0D-0A", "0X0d\t0X0a"}) {
    ASSERT_TRUE(ScaleHex::tryParse(text)) << text;
    EXPECT_EQ(*ScaleHex::tryParse(text), QByteArray("\r\n")) << text;
  }
  // Empty text is valid and gives an engaged optional without bytes, unlike the failures below,
  // which parseOrEmpty flattens to the same empty bytes.
  EXPECT_EQ(ScaleHex::tryParse(""), QByteArray());
  EXPECT_TRUE(ScaleHex::isValid(""));
  for (const char* text : {"0D0", "0G", "0D;0A", "zz"}) {
    EXPECT_FALSE(ScaleHex::tryParse(text)) << text;
    EXPECT_EQ(ScaleHex::parseOrEmpty(text), QByteArray()) << text;
  }
}

TEST(ScaleHexTest, FormatsAndShowsBytes) {
  EXPECT_EQ(ScaleHex::format(QByteArray("\x02\x41\xff", 3)), "02 41 FF");
  EXPECT_EQ(ScaleHex::format(QByteArray()), "");
  // The literal is split because \x takes as many hex digits as follow, and A and B are hex
  // digits.
  EXPECT_EQ(ScaleHex::visibleText(QByteArray("\x02" "AB\r\n")), "<STX>AB\\r\\n");
  EXPECT_EQ(ScaleHex::visibleText(QByteArray("\x1b")), "\\x1B");
  EXPECT_EQ(ScaleHex::visibleText(QByteArray("\xff\x03\x04\x05\x06\x09\x11\x15", 8)),
            "\\xFF<ETX><EOT><ENQ><ACK>\\t<DC1><NAK>");
  // The explicit length is needed: without it the array would stop at the NUL and be empty.
  EXPECT_EQ(ScaleHex::visibleText(QByteArray("\x00", 1)), "\\x00");
}

}  // namespace
}  // namespace oklavo
