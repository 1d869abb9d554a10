// The software synthesizer behind the music device: one FluidSynth instance with a General MIDI
// soundfont, loaded once for the whole run, and one player for the song that plays. It renders
// into whatever buffer it is handed, so the same code drives the audio stream and offline
// rendering. Not thread-safe: the owner serializes every call (the audio stream's lock).
#pragma once

#include <string>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;

namespace pc {

class Synth {
 public:
  enum class SongState {
    None,     // nothing was played, or the song was stopped
    Playing,  // the song's last event has not played yet
    Ended,    // the last event has played
    Refused,  // the synthesizer could not read the song
  };

  // Starts at the sample rate with the first of the soundfonts that loads; started() tells
  // whether one did. Quiets FluidSynth's own messages.
  explicit Synth(int sampleRate, const std::vector<std::string>& soundfonts = standardSoundfonts());
  ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  bool started() const { return synth_ != nullptr; }
  const std::string& soundfont() const { return soundfont_; }
  int sampleRate() const { return sampleRate_; }

  // Starts the song (the bytes of a standard MIDI file) from its beginning in place of any other.
  // freshStart resets every channel first, as a new song expects; a song starting over after its
  // end leaves the last notes to ring out. False when no player could take the song.
  bool play(const std::string& midiBytes, bool freshStart);
  // Silence at once: the song is dropped, every voice cut, and nothing more comes out until the
  // next song starts.
  void stop();
  // Renders interleaved stereo frames (left, right), in -1..1, and moves the song on.
  void render(float* frames, int frameCount);
  SongState state() const { return state_; }

  // Where Linux systems keep their General MIDI soundfont, the usual default first.
  static std::vector<std::string> standardSoundfonts();

 private:
  void dropPlayer();
  void cutEverything();
  void updateState();

  int sampleRate_;
  std::string soundfont_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  SongState state_ = SongState::None;
  bool muted_ = false;  // between a stop and the next song
  long mutedFrames_ = 0;  // rendered since the stop
};

}  // namespace pc
