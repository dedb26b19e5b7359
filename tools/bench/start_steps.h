#pragma once
// The steps of a program's start that the stamps library notes (in this
// order) and host_bench's timeline prints: one list for both sides.
namespace velor_bench {

enum start_step { step_main, step_toolkit, step_file, step_sound_stream, step_sound_start, step_picture, step_count };
inline constexpr const char* kStartSteps[step_count] = {"main",         "toolkit",     "file",
                                                        "sound_stream", "sound_start", "picture"};

}  // namespace velor_bench
