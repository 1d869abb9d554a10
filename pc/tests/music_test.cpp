/*
 * Tests MIDI music from single bytes up to a running program. Songs are built with the track
 * writer, or by hand when the writer would refuse them, and go through the parser, the length
 * calculation, the offline synthesizer, the music device under a replayed clock, a probe program
 * and a player fed by an audio thread. The later layers lean on the earlier ones, because their
 * expected durations come from the same tempo arithmetic. Tests that must hear sound skip
 * themselves when no soundfont is installed, while the replay tests judge a song by its computed
 * length and by the trace file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pc/synth_player.h"
#include "pc/machine.h"
#include "pc/midi_file.h"
#include "pc/midi_writer.h"
#include "pc/music.h"
#include "pc/synth.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;
using pc::MidiTrackWriter;

namespace {

// Values from 128 to 255 keep their bit pattern when cast to char, and zero bytes are kept because
// the string carries its own length.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Splits each 16-bit field into high and low byte, as MIDI stores numbers big-endian: a division
// of 0xE728 becomes E7 28. Nothing is checked, so tests can build headers that writeMidiFile
// refuses, such as format 3 or division 0.
std::string header(int format, int tracks, int division) {
  return "MThd" + bytes({0, 0, 0, 6, 0, format, tracks >> 8, tracks & 0xFF, division >> 8,
                         division & 0xFF});
}

// The big-endian length is taken from the events given, so it agrees with them. A test that wants
// a length pointing past the data has to cut the finished chunk afterwards.
std::string trackChunk(const std::string& events) {
  const auto n = static_cast<uint32_t>(events.size());
  return "MTrk" + bytes({static_cast<int>(n >> 24), static_cast<int>((n >> 16) & 0xFF),
                         static_cast<int>((n >> 8) & 0xFF), static_cast<int>(n & 0xFF)}) +
         events;
}

// One note a quarter, `quarters` of them, at the file's opening tempo (none: 120 a minute).
MidiTrackWriter notes(int quarters, int division, int channel = 0) {
  // The track is returned without its end, so a caller can still append events; the writer
  // supplies the end when the chunk is made.
  MidiTrackWriter track;
  track.programChange(0, channel, 0);
  for (int i = 0; i < quarters; ++i) {
    // Keys climb from 60 to 71 and then start over, which keeps them in range for any number of
    // quarters.
    const int key = 60 + i % 12;
    // The note-off carries the whole delta and the next note-on has delta 0, so notes follow
    // without a gap. The length in ticks is quarters times division: notes(2, 192) in a file of
    // division 96 gives two notes of two quarters each, 384 ticks.
    track.noteOn(0, channel, key, 100).noteOff(static_cast<uint32_t>(division), channel, key);
  }
  return track;
}

// Looks only for a regular file at one of the standard paths and does not try to load it. The
// error_code form makes a path that cannot be examined count as absent instead of throwing.
bool soundfontInstalled() {
  for (const std::string& path : pc::Synth::standardSoundfonts()) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) return true;
  }
  return false;
}

// ------------------------------------------------------------------------------------------
// The writer

TEST(MidiWriterTest, WritesTheStandardBytes) {
  MidiTrackWriter track;
  track.tempo(0, 0x07A120).programChange(0, 2, 19).noteOn(0, 2, 60, 100).noteOff(0x60, 2, 60, 0)
      .endOfTrack(0x81);
  // The track length 0x17 is 23 bytes: 7 for the tempo, 3 for the program, 4 for each note event
  // and 5 for the end, whose delta takes two bytes. That delta is 129 = 1 * 128 + 1, hence 81 01.
  const std::string expected =
      "MThd" + bytes({0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60}) + "MTrk" + bytes({0, 0, 0, 0x17}) +
      bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // tempo 500000
             0x00, 0xC2, 19,                            // program 19 on channel 2
             0x00, 0x92, 60, 100,                       // note on
             0x60, 0x82, 60, 0,                         // note off a quarter later
             0x81, 0x01, 0xFF, 0x2F, 0x00});            // end of track 129 ticks later
  EXPECT_EQ(expected, pc::writeMidiFile(0, 0x60, {track}));
}

// Each byte carries seven bits, highest group first, and the top bit is set on all but the last
// byte. The cases sit on both sides of the points where a byte is added: 0x7F still fits one byte,
// 0x80 needs 81 00, and 0x0FFFFFFF fills all 28 bits of four bytes.
TEST(MidiWriterTest, DeltaTimesAreVariableLengthQuantities) {
  const struct {
    uint32_t delta;
    std::string encoded;
  } cases[] = {
      {0, bytes({0x00})},
      {0x7F, bytes({0x7F})},
      {0x80, bytes({0x81, 0x00})},
      {0x3FFF, bytes({0xFF, 0x7F})},
      {0x4000, bytes({0x81, 0x80, 0x00})},
      {0x0FFFFFFF, bytes({0xFF, 0xFF, 0xFF, 0x7F})},
  };
  for (const auto& c : cases) {
    MidiTrackWriter track;
    track.endOfTrack(c.delta);
    EXPECT_EQ(trackChunk(c.encoded + bytes({0xFF, 0x2F, 0x00})), track.chunk()) << c.delta;
  }
}

// The added end has delta 0, so it lies on the tick of the last event and does not lengthen the
// song.
TEST(MidiWriterTest, AddsTheEndOfTrackWhenMissing) {
  MidiTrackWriter track;
  track.noteOn(5, 0, 64, 90);
  EXPECT_EQ(trackChunk(bytes({0x05, 0x90, 64, 90, 0x00, 0xFF, 0x2F, 0x00})), track.chunk());
}

TEST(MidiWriterTest, RefusesValuesOutOfRange) {
  // Each case breaks one rule: a tempo is nonzero and fits 24 bits, a channel is 0 to 15, a data
  // byte is at most 127, a delta is at most 0x0FFFFFFF, and nothing follows the end of a track. A
  // file has format 0 with one track or format 1 with at least one, and a division from 1 to
  // 0x7FFF.
  const std::vector<std::function<void()>> mistakes = {
      [] { MidiTrackWriter().tempo(0, 0); },
      [] { MidiTrackWriter().tempo(0, 0x1000000); },
      [] { MidiTrackWriter().noteOn(0, 16, 60, 100); },
      [] { MidiTrackWriter().noteOn(0, -1, 60, 100); },
      [] { MidiTrackWriter().noteOn(0, 0, 128, 100); },
      [] { MidiTrackWriter().noteOff(0, 0, 60, 128); },
      [] { MidiTrackWriter().programChange(0, 0, 128); },
      [] { MidiTrackWriter().noteOn(0x10000000, 0, 60, 100); },
      [] { MidiTrackWriter().endOfTrack().noteOn(0, 0, 60, 100); },
      [] { pc::writeMidiFile(2, 96, {MidiTrackWriter()}); },
      [] { pc::writeMidiFile(0, 96, {MidiTrackWriter(), MidiTrackWriter()}); },
      [] { pc::writeMidiFile(1, 96, {}); },
      [] { pc::writeMidiFile(1, 0, {MidiTrackWriter()}); },
      [] { pc::writeMidiFile(1, 0x8000, {MidiTrackWriter()}); },
  };
  // The lambdas have no names, so the index is what identifies a failing case.
  for (size_t i = 0; i < mistakes.size(); ++i) {
    EXPECT_THROW(mistakes[i](), std::invalid_argument) << "case " << i;
  }
}

// ------------------------------------------------------------------------------------------
// The reader and the length of a song

TEST(MidiFileTest, ReadsBackWhatWasWritten) {
  MidiTrackWriter conductor;
  conductor.tempo(0, 400000).tempo(192, 600000);
  MidiTrackWriter melody;
  // The deltas 0, 10, 86 and 4 add up to the absolute ticks 0, 10, 96 and 100 that the parser must
  // report.
  melody.programChange(0, 1, 40).noteOn(10, 1, 67, 80).noteOff(86, 1, 67, 0).endOfTrack(4);
  const auto file = pc::parseMidiFile(pc::writeMidiFile(1, 96, {conductor, melody}));
  ASSERT_TRUE(file);
  EXPECT_EQ(1, file->format);
  EXPECT_EQ(96, file->division);
  ASSERT_EQ(2u, file->tracks.size());

  const auto& tempos = file->tracks[0].events;
  ASSERT_EQ(3u, tempos.size());  // two tempos and the end added by the writer
  EXPECT_EQ(0u, tempos[0].tick);
  EXPECT_EQ(0x51, tempos[0].metaType);
  // The tempo's data is three big-endian bytes without the length byte in front: 400000 is
  // 0x061A80.
  EXPECT_EQ(bytes({0x06, 0x1A, 0x80}), tempos[0].data);
  EXPECT_EQ(192u, tempos[1].tick);
  EXPECT_EQ(192u, file->tracks[0].endTick);

  const auto& events = file->tracks[1].events;
  ASSERT_EQ(4u, events.size());
  EXPECT_EQ(0xC0, events[0].kind());
  EXPECT_EQ(1, events[0].channel());
  EXPECT_EQ(bytes({40}), events[0].data);
  EXPECT_EQ(10u, events[1].tick);
  EXPECT_EQ(0x90, events[1].kind());
  EXPECT_EQ(bytes({67, 80}), events[1].data);
  EXPECT_EQ(96u, events[2].tick);
  EXPECT_EQ(0x80, events[2].kind());
  EXPECT_EQ(100u, events[3].tick);
  EXPECT_EQ(0x2F, events[3].metaType);
  EXPECT_EQ(100u, file->tracks[1].endTick);
}

// Two events here omit their status byte and take over 0x90 from the note before. The unknown
// chunk must be stepped over by its stated length of 3 and must not count towards the one track
// the header promises.
TEST(MidiFileTest, FollowsRunningStatusAndSkipsForeignChunks) {
  const std::string file =
      header(0, 1, 96) + "XFIH" + bytes({0, 0, 0, 3, 1, 2, 3}) +
      trackChunk(bytes({0x00, 0x90, 60, 100,  // note on
                        0x30, 64, 100,        // running status: another note on
                        0x30, 60, 0,          // and a note on with velocity 0
                        0x00, 0xF0, 0x02, 0x7E, 0xF7,  // system exclusive
                        0x10, 0xB0, 7, 100,            // controller
                        0x00, 0xFF, 0x2F, 0x00}));
  const auto parsed = pc::parseMidiFile(file);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(1u, parsed->tracks.size());
  const auto& e = parsed->tracks[0].events;
  ASSERT_EQ(6u, e.size());
  EXPECT_EQ(0x90, e[1].status);
  // Ticks run 0, 48, 96, 96, 112, 112, because 0x30 is 48 and 0x10 is 16.
  EXPECT_EQ(48u, e[1].tick);
  EXPECT_EQ(bytes({64, 100}), e[1].data);
  EXPECT_EQ(bytes({60, 0}), e[2].data);
  EXPECT_EQ(0xF0, e[3].status);
  // A system exclusive event keeps its closing F7 in the data but drops the length byte.
  EXPECT_EQ(bytes({0x7E, 0xF7}), e[3].data);
  EXPECT_EQ(112u, e[4].tick);
  EXPECT_EQ(112u, parsed->tracks[0].endTick);
}

// A stretch lasts ticks / division * tempo / 1000000 seconds, and 500000 applies until the first
// tempo event. Tempo changes from all tracks act on one common time line, and the song ends with
// its longest track.
TEST(MidiFileTest, LengthCountsEveryTempoChange) {
  MidiTrackWriter fastThenSlow;  // 2 quarters at 0.5 s, then 2 at 0.25 s
  fastThenSlow.noteOn(0, 0, 60, 90).noteOff(192, 0, 60).tempo(0, 250000).noteOn(0, 0, 62, 90)
      .noteOff(192, 0, 62);
  MidiTrackWriter conductor;  // format 1: the tempo track is shorter than the music
  conductor.tempo(0, 500000).tempo(384, 1000000);
  MidiTrackWriter lateConductor;  // a tempo change in a later track acts on the others too
  // Tick 96 is one quarter in, so the three quarters of the other track take 0.5 + 2 * 2.0 = 4.5
  // seconds.
  lateConductor.tempo(96, 2000000);
  MidiTrackWriter slowStart;
  slowStart.tempo(0, 1000000).noteOn(0, 0, 60, 90).noteOff(96, 0, 60);
  MidiTrackWriter trailingRest;  // a quarter of music and a quarter of silence before the end
  trailingRest.noteOn(0, 0, 60, 90).noteOff(96, 0, 60).endOfTrack(96);

  // The last two files are put together by hand, as the writer would have added the missing end of
  // track. In the final one a delta of 0x30 is 48 ticks, one quarter at division 48, so the length
  // is 0.5 seconds even without an end.
  const struct {
    const char* what;
    std::string file;
    double seconds;
  } cases[] = {
      {"opening tempo", pc::writeMidiFile(0, 96, {notes(4, 96)}), 4 * 0.5},
      {"tempo of the file", pc::writeMidiFile(0, 96, {slowStart}), 1.0},
      {"change mid-song", pc::writeMidiFile(0, 96, {fastThenSlow}), 2 * 0.5 + 2 * 0.25},
      {"tempo track", pc::writeMidiFile(1, 96, {conductor, notes(6, 96)}), 4 * 0.5 + 2 * 1.0},
      {"tempo in a later track", pc::writeMidiFile(1, 96, {notes(3, 96), lateConductor}),
       0.5 + 2 * 2.0},
      {"end of track after a rest", pc::writeMidiFile(0, 96, {trailingRest}), 1.0},
      {"no tracks at all", header(1, 0, 96), 0.0},
      {"a track of nothing", header(0, 1, 96) + trackChunk(""), 0.0},
      {"end of track missing", header(0, 1, 48) + trackChunk(bytes({0x30, 0x90, 60, 1})), 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.seconds, pc::midiFileSeconds(c.file), 1e-9) << c.what;
  }
}

TEST(MidiFileTest, RefusesWhatCannotBePlayed) {
  // A well-formed end and note, so that a case fails for the mistake it names and not for
  // something left out around it.
  const std::string end = bytes({0x00, 0xFF, 0x2F, 0x00});
  const std::string note = bytes({0x00, 0x90, 60, 100});
  const auto song = [](const std::string& events) { return header(0, 1, 96) + trackChunk(events); };
  // In the last case nine deltas of 0x0FFFFFFF add up to 2415919095 ticks. Eight of them make
  // 2147483640, which still fits a signed 32-bit number; the ninth goes beyond it.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"text", "This is not a song at all, just some words."},
      {"header cut short", header(0, 1, 96).substr(0, 10)},
      {"header length", "MThd" + bytes({0, 0, 0, 7, 0, 0, 0, 1, 0, 96, 0}) + trackChunk(end)},
      {"format 3", header(3, 1, 96) + trackChunk(end)},
      {"SMPTE timing", header(0, 1, 0xE728) + trackChunk(end)},
      {"division 0", header(0, 1, 0) + trackChunk(end)},
      {"too many tracks", header(1, 129, 96)},
      {"track missing", header(1, 2, 96) + trackChunk(note + end)},
      {"track cut short", header(0, 1, 96) + trackChunk(note + end).substr(0, 12)},
      {"event cut short", header(0, 1, 96) + trackChunk(bytes({0x00, 0x90, 60}))},
      {"delta of five bytes", song(bytes({0x81, 0x81, 0x81, 0x81, 0x01}) + end)},
      {"data before any status", header(0, 1, 96) + trackChunk(bytes({0x00, 60, 100}) + end)},
      {"running status after a meta event",
       song(note + bytes({0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 62, 100}) + end)},
      {"zero tempo", song(bytes({0x00, 0xFF, 0x51, 0x03, 0, 0, 0}) + note + end)},
      {"tempo of two bytes", song(bytes({0x00, 0xFF, 0x51, 0x02, 1, 0}) + end)},
      {"end of track with data", song(bytes({0x00, 0xFF, 0x2F, 0x01, 0x00}))},
      {"escaped system exclusive", song(bytes({0x00, 0xF7, 0x01, 0x7F}) + end)},
      {"song position message", song(bytes({0x00, 0xF2, 0x00, 0x00}) + end)},
      {"meta length past the track", song(bytes({0x00, 0xFF, 0x01, 0x7F, 'x'}))},
      // Found by the fuzzer: the synthesizer refuses the file, and its player then spins for ever.
      {"a chunk name that is not ASCII",
       header(1, 2, 96) + trackChunk(end) + bytes({0xFF, 0xFF, 0xFF, 0xFC, 0, 0, 0, 1, 0}) +
           trackChunk(note + end)},
      {"longer than the synthesizer counts",
       header(0, 1, 96) + trackChunk(bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x80, 60, 0,   //
                                            0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1,   //
                                            0x00, 0xFF, 0x2F, 0x00}))},
  };
  for (const auto& c : cases) {
    // A refusal is -1 and not 0, because 0 is the proper length of a readable file without music.
    // The length and the parser have to agree on what is refused.
    EXPECT_EQ(-1.0, pc::midiFileSeconds(c.file)) << c.what;
    EXPECT_FALSE(pc::parseMidiFile(c.file)) << c.what;
  }
}

TEST(MidiFileTest, EveryCutOfASongIsRefusedAndEveryDamagedByteIsSafe) {
  MidiTrackWriter conductor;
  conductor.tempo(0, 300000).tempo(200, 700000);
  const std::string song = pc::writeMidiFile(1, 96, {conductor, notes(3, 96), notes(2, 96, 9)});
  // The undamaged song must be readable first, or the refusals below would prove nothing.
  ASSERT_GT(pc::midiFileSeconds(song), 0);
  // The cuts include those that fall exactly between two chunks; these are refused because the
  // header still promises three tracks.
  for (size_t n = 0; n < song.size(); ++n) {
    EXPECT_EQ(-1.0, pc::midiFileSeconds(song.substr(0, n))) << "cut at " << n;
  }
  // A damaged byte gives a length or a refusal, never anything else (the sanitizers watch the
  // reads); the length stays within what the counts can say.
  for (size_t i = 0; i < song.size(); ++i) {
    // The lowest and highest byte without the top bit and the lowest and highest with it, so that
    // data turns into status, lengths grow and counts drop to zero.
    for (int value : {0x00, 0x7F, 0x80, 0xFF}) {
      std::string damaged = song;
      damaged[i] = static_cast<char>(value);
      const double seconds = pc::midiFileSeconds(damaged);
      // A length that is not a number fails both halves of this condition, since comparisons with
      // NaN are false.
      EXPECT_TRUE(seconds == -1.0 || (seconds >= 0 && seconds < 1e9)) << i << " " << value;
    }
  }
}

// ------------------------------------------------------------------------------------------
// The synthesizer, rendering offline

class SynthTest : public ::testing::Test {
 protected:
  static constexpr int Rate = 44100;
  static constexpr int Block = 64;

  // One synthesizer serves the whole suite, so a song or state left by one test is still there in
  // the next; each test therefore begins with its own play. Without a soundfont the pointer stays
  // null.
  static void SetUpTestSuite() {
    if (soundfontInstalled()) synth_ = new pc::Synth(Rate);
  }
  static void TearDownTestSuite() {
    delete synth_;
    synth_ = nullptr;
  }
  // Skipping here keeps the test body from running, so the tests can use synth_ without checking
  // it for null.
  void SetUp() override {
    if (synth_ == nullptr) GTEST_SKIP() << "no General MIDI soundfont installed";
    ASSERT_TRUE(synth_->started());
  }

  struct Played {
    double seconds = 0;  // rendered until the song was no longer playing
    float peak = 0;
    pc::Synth::SongState state = pc::Synth::SongState::None;
  };
  // Measures a song by the frames rendered, not by a clock, so the result is a multiple of 64
  // frames. The limit stops a song that does not end; its state is then still Playing, which the
  // callers' checks for Ended catch.
  static Played renderToTheEnd(double limitSeconds = 20) {
    Played p;
    // Two floats for each frame, one per channel; the peak is taken over both.
    float frames[2 * Block];
    long rendered = 0;
    while (synth_->state() == pc::Synth::SongState::Playing && rendered < limitSeconds * Rate) {
      synth_->render(frames, Block);
      rendered += Block;
      for (float f : frames) p.peak = std::max(p.peak, std::fabs(f));
    }
    p.seconds = static_cast<double>(rendered) / Rate;
    p.state = synth_->state();
    return p;
  }

  static pc::Synth* synth_;
};
pc::Synth* SynthTest::synth_ = nullptr;

TEST_F(SynthTest, PlaysASongWithTempoChangesForItsExactLength) {
  MidiTrackWriter conductor;
  // The deltas put the changes at ticks 0, 96 and 192. Of the four quarters one lasts 0.25 s, one
  // 0.125 s and two 0.4 s, 1.175 s in all.
  conductor.tempo(0, 250000).tempo(96, 125000).tempo(96, 400000);
  const std::string song = pc::writeMidiFile(1, 96, {conductor, notes(4, 96), notes(2, 192, 1)});
  const double length = pc::midiFileSeconds(song);
  ASSERT_NEAR(0.25 + 0.125 + 2 * 0.4, length, 1e-9);

  ASSERT_TRUE(synth_->play(song, true));
  const Played p = renderToTheEnd();
  EXPECT_EQ(pc::Synth::SongState::Ended, p.state);
  // The player moves in blocks of 64 frames and takes each tempo change at the block after it.
  EXPECT_NEAR(length, p.seconds, 4.0 * Block / Rate);
  EXPECT_GT(p.peak, 0.01f) << "the song made no sound";
}

TEST_F(SynthTest, StartsOverFromTheBeginningAfterItsEnd) {
  const std::string song = pc::writeMidiFile(0, 96, {notes(2, 96)});
  ASSERT_TRUE(synth_->play(song, true));
  const Played first = renderToTheEnd();
  ASSERT_EQ(pc::Synth::SongState::Ended, first.state);
  // Room for half a second: 22050 frames of two floats each.
  std::vector<float> more(2 * Rate / 2);
  synth_->render(more.data(), Rate / 2);
  EXPECT_EQ(pc::Synth::SongState::Ended, synth_->state()) << "an ended song stays ended";
  ASSERT_TRUE(synth_->play(song, false));
  EXPECT_EQ(pc::Synth::SongState::Playing, synth_->state());
  const Played second = renderToTheEnd();
  EXPECT_EQ(pc::Synth::SongState::Ended, second.state);
  // Both runs are counted in whole blocks, so they may differ by one block, about 1.5
  // milliseconds.
  EXPECT_NEAR(first.seconds, second.seconds, 1.0 * Block / Rate);
  EXPECT_GT(second.peak, 0.01f);
}

TEST_F(SynthTest, StopSilencesAtOnce) {
  // Eight quarters last four seconds, so the song is still in full swing when it is stopped after
  // 0.2 seconds.
  ASSERT_TRUE(synth_->play(pc::writeMidiFile(0, 96, {notes(8, 96)}), true));
  std::vector<float> frames(2 * Rate / 5);
  synth_->render(frames.data(), Rate / 5);
  ASSERT_GT(*std::max_element(frames.begin(), frames.end()), 0.01f);
  synth_->stop();
  EXPECT_EQ(pc::Synth::SongState::None, synth_->state());
  // The buffer still holds the sounding samples from before, so the check for zeros also proves
  // that render writes silence and does not merely leave the buffer alone.
  synth_->render(frames.data(), Rate / 5);
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](float f) { return f == 0.0f; }))
      << "no note and no reverb tail after the stop";
  ASSERT_TRUE(synth_->play(pc::writeMidiFile(0, 96, {notes(1, 96)}), true));
  synth_->render(frames.data(), Rate / 5);
  EXPECT_GT(*std::max_element(frames.begin(), frames.end()), 0.01f) << "the next song sounds";
}

// The data is not judged by play, which returns true even for garbage; the refusal appears in the
// state once the first block is rendered. Going through the cases on one synthesizer also shows
// that a refused song does not block the next play.
TEST_F(SynthTest, SongsItCannotReadAreRefusedWithinABlock) {
  const std::string cases[] = {
      "garbage",
      header(1, 2, 96) + trackChunk(bytes({0x00, 0xFF, 0x2F, 0x00})),
      header(0, 1, 96) + trackChunk(bytes({0x00, 0xF7, 0x01, 0x7F, 0x00, 0xFF, 0x2F, 0x00})),
  };
  for (const std::string& song : cases) {
    ASSERT_TRUE(synth_->play(song, true));
    float frames[2 * Block];
    synth_->render(frames, Block);
    EXPECT_EQ(pc::Synth::SongState::Refused, synth_->state());
  }
}

TEST(SynthWithoutSoundfontTest, StartsNothingAndRendersSilence) {
  testsupport::ScratchDirectory dir{"music"};
  // One candidate does not exist and the other exists but cannot be loaded, so both ways of having
  // no soundfont are tried.
  const std::vector<std::string> candidates = {dir.pathOf("missing.sf2"),
                                               dir.file("words.sf2", "not a soundfont")};
  pc::Synth synth(44100, candidates);
  EXPECT_FALSE(synth.started());
  EXPECT_FALSE(synth.play(pc::writeMidiFile(0, 96, {notes(1, 96)}), true));
  // Filled with ones so that silence has to be written for the check to pass.
  std::vector<float> frames(128, 1.0f);
  synth.render(frames.data(), 64);
  EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](float f) { return f == 0.0f; }));
}

// ------------------------------------------------------------------------------------------
// The music device under the replay host

class MusicReplayTest : public ::testing::Test {
 protected:
  // The trace goes to the scratch directory, where songTrace reads it while the machine is still
  // alive; each line must therefore have reached the file by the time a call returns.
  std::unique_ptr<pc::Machine> machine(const std::string& script = "") {
    return pc::Machine::forReplay("vek", script, dir_.pathOf(""), dir_.pathOf("trace.txt"));
  }
  // The song lines of the trace.
  std::vector<std::string> songTrace() const {
    std::istringstream in(testsupport::readFileBytes(dir_.pathOf("trace.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // Searching backwards from position 0 can only match at the start, so this tests for a
      // prefix.
      if (line.rfind("song ", 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  int restarts() const {
    const auto lines = songTrace();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("song restart ", 0) == 0;
    }));
  }
  // The polls of isMusicDone until it answers -1 (each lets a millisecond pass).
  static int pollsUntilDone(pc::Music& music, int limit = 100000) {
    // Starts at 1 because the poll that answers -1 counts too: a song of 300 ms gives 299 zeros
    // and then -1, which makes 300. A song that does not end gives the limit.
    int polls = 1;
    while (music.isMusicDone() == 0 && polls < limit) ++polls;
    return polls;
  }
  // The two calls belong together, since loadMidiFile takes no name and loads what was opened
  // last. The answer of the open is ignored on purpose, so that missing files can be loaded as
  // well.
  int load(pc::Music& music, const std::string& path) {
    music.openMidiFile(path);
    return music.loadMidiFile();
  }

  testsupport::ScratchDirectory dir_{"music"};
  // 0.2 s and then 0.1 s: a tempo change half way through the notes.
  std::string song300ms_ = [] {
    MidiTrackWriter t;
    // With division 100 each note is one quarter, so the tempos of 200000 and 100000 microseconds
    // are directly the lengths of the two notes.
    t.tempo(0, 200000).noteOn(0, 0, 60, 100).noteOff(100, 0, 60).tempo(0, 100000)
        .noteOn(0, 0, 64, 100).noteOff(100, 0, 64);
    return pc::writeMidiFile(0, 100, {t});
  }();
};

TEST_F(MusicReplayTest, OpenAnswersTheBytesTheSongNeeds) {
  auto m = machine();
  const std::string path = dir_.file("song.mid", song300ms_);
  // The answer is the file size plus 2048, so an empty file gives 2048 and 0 is left to mean that
  // there is no such file.
  EXPECT_EQ(static_cast<long>(song300ms_.size()) + 2048, m->music().openMidiFile(path));
  // A name may end in a zero byte, which must not become part of the path.
  EXPECT_EQ(static_cast<long>(song300ms_.size()) + 2048,
            m->music().openMidiFile(path + std::string(1, '\0')));
  EXPECT_EQ(2048, m->music().openMidiFile(dir_.file("empty.mid", "")));
  EXPECT_EQ(0, m->music().openMidiFile(dir_.pathOf("missing.mid")));
  EXPECT_EQ(0, m->music().openMidiFile(dir_.pathOf("")));  // a directory is no song
}

TEST_F(MusicReplayTest, SongNamesAreFoundWithoutRegardToLetterCase) {
  auto m = machine();
  const std::string path = dir_.file("town.mid", song300ms_);
  // The file name has 8 characters; only these change case, and the directory keeps its spelling.
  const std::string upper = path.substr(0, path.size() - 8) + "TOWN.MID";
  EXPECT_EQ(static_cast<long>(song300ms_.size()) + 2048, m->music().openMidiFile(upper));
  m->music().playMidi(m->music().loadMidiFile());
  EXPECT_EQ(0, m->music().isMusicDone());
}

TEST_F(MusicReplayTest, IsDoneBeforeAtAndAfterTheEnd) {
  auto m = machine();
  pc::Music& music = m->music();
  ASSERT_NEAR(0.3, pc::midiFileSeconds(song300ms_), 1e-9);
  EXPECT_EQ(-1, music.isMusicDone()) << "nothing plays yet";
  music.playMidi(load(music, dir_.file("song.mid", song300ms_)));
  // Each poll moves the replayed clock by one millisecond before it answers, so polls 1 to 299
  // find the song playing and poll 300 finds it done.
  for (int poll = 1; poll < 300; ++poll) ASSERT_EQ(0, music.isMusicDone()) << "poll " << poll;
  EXPECT_EQ(-1, music.isMusicDone()) << "the 300th millisecond ends it";
  EXPECT_EQ(-1, music.isMusicDone());
  // Time that passes elsewhere counts as well.
  music.playMidi(0);
  // An idle call passes a millisecond like a poll does: 299 of them and the one poll below reach
  // 300.
  for (int i = 0; i < 299; ++i) m->idle();
  EXPECT_EQ(-1, music.isMusicDone());
}

TEST_F(MusicReplayTest, LoopRestartsTheMostRecentSongAlsoAfterAStop) {
  auto m = machine();
  pc::Music& music = m->music();
  const int handle = load(music, dir_.file("song.mid", song300ms_));
  music.playMidi(handle);
  // While the song plays, loopMidi only polls and uses up one millisecond, which leaves 299 of the
  // 300 for the polls that follow.
  music.loopMidi();
  EXPECT_EQ(0, restarts()) << "a song that plays is not restarted";
  EXPECT_EQ(299, pollsUntilDone(music)) << "the loop poll's millisecond counts too";

  // This call finds the song finished and restarts it. The new run counts from the restart, so all
  // 300 polls are needed again.
  music.loopMidi();
  EXPECT_EQ(1, restarts());
  EXPECT_EQ(300, pollsUntilDone(music)) << "restarted from its beginning";

  music.loopMidi();
  EXPECT_EQ(2, restarts());
  music.stopMidi();
  EXPECT_EQ(-1, music.isMusicDone());
  music.loopMidi();
  EXPECT_EQ(3, restarts()) << "a stopped song is still the one to restart";
  EXPECT_EQ(0, music.isMusicDone());
}

TEST_F(MusicReplayTest, TheNextOpenEndsTheRecentSongAndAFreedSongStaysSilent) {
  auto m = machine();
  pc::Music& music = m->music();
  const int first = load(music, dir_.file("a.mid", song300ms_));
  // Loading makes a song the recent one, not playing it. So b is what loopMidi restarts, although
  // a is the song that was heard.
  const int second = load(music, dir_.file("b.mid", song300ms_));
  music.playMidi(first);
  pollsUntilDone(music);
  music.loopMidi();
  EXPECT_EQ("song restart " + dir_.pathOf("b.mid") + " handle " + std::to_string(second),
            songTrace().back());

  music.stopMidi();
  // Opening alone already gives up the recent song, so the loop below has nothing to restart until
  // the load.
  music.openMidiFile(dir_.pathOf("a.mid"));  // opened, not yet loaded: nothing is recent
  music.loopMidi();
  EXPECT_EQ(1, restarts());
  EXPECT_EQ(-1, music.isMusicDone());

  const int third = music.loadMidiFile();
  music.playMidi(third);
  music.stopMidi();
  // Freeing the recent song removes it from the loop as well; without that, loopMidi would start a
  // song whose handle is gone.
  music.freeMidi(third);
  for (int i = 0; i < 10; ++i) music.loopMidi();
  EXPECT_EQ(1, restarts());
  EXPECT_EQ(-1, music.isMusicDone());
}

TEST_F(MusicReplayTest, FreeingThePlayingSongSilencesIt) {
  auto m = machine();
  pc::Music& music = m->music();
  const int handle = load(music, dir_.file("a.mid", song300ms_));
  music.playMidi(handle);
  ASSERT_EQ(0, music.isMusicDone());
  music.freeMidi(handle);
  EXPECT_EQ(-1, music.isMusicDone());
  music.loopMidi();
  EXPECT_EQ(0, restarts());
}

TEST_F(MusicReplayTest, HandlesAreSmallAndReusedAfterFree) {
  auto m = machine();
  pc::Music& music = m->music();
  const std::string path = dir_.file("a.mid", song300ms_);
  EXPECT_EQ(0, load(music, path));
  EXPECT_EQ(1, load(music, path));
  // The lowest free number is given first: after 0 is freed the next load gets 0 again, and the
  // one after it gets 2 because 1 is still in use.
  music.freeMidi(0);
  EXPECT_EQ(0, load(music, path));
  EXPECT_EQ(2, load(music, path));
  for (int expected = 3; expected < 256; ++expected) ASSERT_EQ(expected, load(music, path));
  EXPECT_EQ(-1, load(music, path)) << "all 256 handles taken";
  // The -1 of a failed load may be passed straight on to playMidi and must start nothing.
  music.playMidi(-1);
  EXPECT_EQ(-1, music.isMusicDone());
  music.freeMidi(3);
  EXPECT_EQ(3, load(music, path));
  for (int handle = 0; handle < 256; ++handle) music.freeMidi(handle);
  // Handles the library never gave do nothing at all.
  for (int bad : {-1, 3, 255, 256, 100000}) {
    music.playMidi(bad);
    music.freeMidi(bad);
  }
  EXPECT_EQ(-1, music.isMusicDone());
}

TEST_F(MusicReplayTest, UnplayableFilesGiveAHandleThatPlaysNothing) {
  // The cut file loses its last three bytes, FF 2F 00, so its end of track is reduced to a lone
  // delta. The silent file is readable but has length 0, which counts as nothing to play.
  const std::string cases[] = {
      "",                                                 // missing (no file written)
      dir_.file("empty.mid", ""),                         //
      dir_.file("words.mid", "Just words, no music.\n"),  //
      dir_.file("cut.mid", song300ms_.substr(0, song300ms_.size() - 3)),
      dir_.file("silent.mid", pc::writeMidiFile(0, 96, {MidiTrackWriter()})),  // no length
  };
  for (const std::string& path : cases) {
    auto m = machine();
    pc::Music& music = m->music();
    // The load still gives a valid handle, so a caller learns that a song is unplayable only from
    // isMusicDone, which answers -1 from the first poll.
    const int handle = load(music, path.empty() ? dir_.pathOf("missing.mid") : path);
    EXPECT_GE(handle, 0) << path;
    EXPECT_LE(handle, 255) << path;
    music.playMidi(handle);
    EXPECT_EQ(-1, music.isMusicDone()) << path;
    music.loopMidi();
    EXPECT_EQ(-1, music.isMusicDone()) << path;
    music.stopMidi();
    music.freeMidi(handle);
  }
  EXPECT_EQ(0, restarts());
}

TEST_F(MusicReplayTest, WithoutBothDriversEverythingIsSilent) {
  const std::string path = dir_.file("song.mid", song300ms_);
  // The code adds 256 for the MIDI driver and 1 for the sound driver. A song counts as playing
  // only with both, 257.
  const struct {
    const char* setting;
    int code;
  } cases[] = {{"none", 0}, {"midi", 256}, {"sound", 1}, {"both", 257}};
  for (const auto& c : cases) {
    auto m = machine(std::string("drivers ") + c.setting + "\n");
    pc::Music& music = m->music();
    EXPECT_EQ(c.code, music.detectMusicDrivers()) << c.setting;
    music.playMidi(load(music, path));
    const int expected = c.code == 257 ? 0 : -1;
    EXPECT_EQ(expected, music.isMusicDone()) << c.setting;
    music.stopMidi();
    // After the stop the loop restarts the song where both drivers exist, so the expected answer
    // is the same as before it.
    music.loopMidi();
    EXPECT_EQ(expected, music.isMusicDone()) << c.setting;
  }
  EXPECT_EQ(1, restarts()) << "only with both drivers";
}

TEST_F(MusicReplayTest, TracesEveryOperationWithNameAndHandle) {
  auto m = machine();
  pc::Music& music = m->music();
  const std::string path = dir_.file("title.mid", song300ms_);
  music.openMidiFile(path + std::string(1, '\0'));
  const int handle = music.loadMidiFile();
  music.playMidi(handle);
  // The song has to finish first, as loopMidi restarts nothing while it plays. The polls leave no
  // song line in the trace, so the list below holds just the six operations.
  pollsUntilDone(music);
  music.loopMidi();
  music.stopMidi();
  music.freeMidi(handle);
  const std::string h = " handle " + std::to_string(handle);
  const std::vector<std::string> expected = {
      "song open " + path,         "song load " + path + h, "song play " + path + h,
      "song restart " + path + h,  "song stop",             "song free " + path + h,
  };
  EXPECT_EQ(expected, songTrace());
}

// ------------------------------------------------------------------------------------------
// The whole program on the real host: sound comes out of the audio device

struct ProbeRun {
  // Stays -1 when the command did not exit normally, which no exit code can equal.
  int status = -1;
  std::string output;
};

// The environment text goes into the command unquoted, so it can hold several assignments
// separated by spaces, and values with special characters must bring their own quotes.
ProbeRun runProbe(const testsupport::ScratchDirectory& dir, const std::string& environment, const std::string& song,
                  int plays) {
  const std::string out = dir.pathOf("probe.txt");
  // Removing VEKPC_REPLAY makes the probe run on the real host even if the test run itself has it
  // set. Errors go to the same file as the output, so a failed check can show both.
  const std::string command = "env -u VEKPC_REPLAY -u DISPLAY -u WAYLAND_DISPLAY VEKPC_TRACE='" +
                              dir.pathOf("trace.txt") + "' " + environment + " '" VEK_BIN_DIR
                              "/music_probe' '" + song + "' " + std::to_string(plays) + " > '" +
                              out + "' 2>&1 < /dev/null";
  ProbeRun run;
  // The result is a wait status, not an exit code, and has to be unpacked with the macros.
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = testsupport::readFileBytes(out);
  return run;
}

TEST(MusicProbeTest, ASongRendersSoundThroughTheAudioDeviceAndStartsOver) {
  if (!soundfontInstalled()) GTEST_SKIP() << "no General MIDI soundfont installed";
  testsupport::ScratchDirectory dir{"music"};
  // Notes of 96 ticks at division 192 last an eighth each, so the song takes only half a second
  // for each of its two plays.
  const std::string song = dir.file("short.mid", pc::writeMidiFile(0, 192, {notes(2, 96)}));
  const std::string pcm = dir.pathOf("out.pcm");
  const ProbeRun run =
      runProbe(dir, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + pcm + "'", song, 2);
  ASSERT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("drivers 257")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("play 1: first is-done 0, ended")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("play 2: first is-done 0, ended")) << run.output;
  // The second play comes about through loopMidi, so it has to appear in the trace as a restart.
  EXPECT_NE(std::string::npos,
            testsupport::readFileBytes(dir.pathOf("trace.txt")).find("song restart " + song + " handle 0"));
  const std::string samples = testsupport::readFileBytes(pcm);
  ASSERT_FALSE(samples.empty());
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](char c) { return c != 0; }))
      << "the audio device received only silence";
}

TEST(MusicProbeTest, WithoutAnAudioDeviceTheSongIsDoneAtOnce) {
  testsupport::ScratchDirectory dir{"music"};
  const std::string song = dir.file("short.mid", pc::writeMidiFile(0, 96, {notes(2, 96)}));
  const ProbeRun run = runProbe(dir, "SDL_AUDIODRIVER=no-such-driver", song, 2);
  ASSERT_EQ(0, run.status) << run.output;
  // The 256 depends on the soundfont alone; the 1 for sound is missing because no audio device
  // could be opened.
  const std::string code = soundfontInstalled() ? "drivers 256" : "drivers 0";
  EXPECT_NE(std::string::npos, run.output.find(code)) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("play 1: first is-done -1")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("play 2: first is-done -1")) << run.output;
  // With a driver missing, the probe's second play must not restart the song either.
  EXPECT_EQ(std::string::npos, testsupport::readFileBytes(dir.pathOf("trace.txt")).find("song restart"));
}

// ------------------------------------------------------------------------------------------
// The synthesizer's song player over an audio output with a thread of its own, as SDL's is: the
// player's calls and the rendering meet only under the output's lock (the ThreadSanitizer build
// runs these).

class ThreadedFakeAudio : public pc::AudioOutput {
 public:
  // Joins the thread before the members go away; destroying a std::thread that is still joinable
  // would end the program.
  ~ThreadedFakeAudio() override { stop(); }
  int sampleRate() const override { return 44100; }
  void start(RenderFn fn, void* user) override {
    // Set before the thread is created, or its loop could find false and end at once.
    running_ = true;
    thread_ = std::thread([this, fn, user] {
      float frames[2 * 256];
      while (running_) {
        {
          // Held for the whole render call, so code between lock() and unlock() on another thread
          // does not overlap with rendering.
          std::lock_guard<std::mutex> hold(mutex_);
          fn(user, frames, 256);
          ++blocks_;
        }
        // Sleeps with the mutex released, which gives the test's thread a chance to take it. A
        // block of 256 frames is about 5.8 ms of sound for each half millisecond of sleep.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  // Must not be called with the lock held: the audio thread may be waiting for it, and the join
  // would then wait for ever. A second call does nothing more, because the thread is no longer
  // joinable.
  void stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }
  long blocks() {
    std::lock_guard<std::mutex> hold(mutex_);
    return blocks_;
  }

 private:
  std::thread thread_;
  // Atomic because the loop reads it outside the mutex.
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  long blocks_ = 0;
};

TEST(SynthPlayerTest, SongsPlayEndAndStopWhileTheAudioThreadRenders) {
  if (!soundfontInstalled()) GTEST_SKIP() << "no General MIDI soundfont installed";
  // Declared before the player, so it is destroyed after it and the pointer handed out by the
  // lambda stays valid for the player's whole life.
  ThreadedFakeAudio audio;
  pc::SynthPlayer player([&audio]() -> pc::AudioOutput* { return &audio; });
  ASSERT_EQ(player.driverCode(), 257);
  using State = pc::SongPlayer::State;
  const std::string song = pc::writeMidiFile(0, 96, {notes(2, 96)});  // one second
  for (int round = 0; round < 2; ++round) {
    // The second round passes false and must still play the same song from its beginning after it
    // has ended.
    ASSERT_TRUE(player.play(song, 1.0, round == 0));
    EXPECT_EQ(player.state(0, 1.0), State::Playing);
    // The thread renders about ten times faster than real time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Passing 0 as the time gone by keeps the state from turning to Stalled, so only the audio
    // thread's progress can end this loop; the deadline stops it if the thread makes none.
    while (player.state(0, 1.0) == State::Playing && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(player.state(0, 1.0), State::Ended) << round;
  }
  // Sixty quarters are 30 seconds of music, about three seconds of work for the thread, so the
  // song is still streaming when the next line asks for its state.
  ASSERT_TRUE(player.play(pc::writeMidiFile(0, 96, {notes(60, 96)}), 30.0, true));
  EXPECT_EQ(player.state(40.0, 30.0), State::Stalled);  // long past its length: the stream stalls
  player.stop();
  EXPECT_EQ(player.state(0, 30.0), State::Ended);
  EXPECT_GT(audio.blocks(), 0);
}

// With a soundfont the code is still 256, yet play returns false and the state is Ended, so a
// caller does not wait for a song that cannot sound.
TEST(SynthPlayerTest, WithoutAnAudioOutputNothingStreams) {
  pc::SynthPlayer player([]() -> pc::AudioOutput* { return nullptr; });
  EXPECT_EQ(player.driverCode(), soundfontInstalled() ? 256 : 0);
  EXPECT_FALSE(player.play(pc::writeMidiFile(0, 96, {notes(1, 96)}), 0.5, true));
  EXPECT_EQ(player.state(0, 0.5), pc::SongPlayer::State::Ended);
}

}  // namespace
