#pragma once
// Descriptors that a copy of the process made by fork() must not keep. A
// library may fork a helper from the player (the D-Bus library does, to look
// for a session bus, while the player's threads run): until that child's
// exec, it shares every open file of the player. A child that hangs there,
// or outlives the player, kept the instance lock (an flock belongs to the open
// file, not to the process) and the window's socket alive, and no later start
// could run: the player was gone, but its lock was not.
namespace platform {

// Closes `fd` in every child forked from now on, right after the fork (close-
// on-exec covers only children that reach their exec).
void close_in_forked_children(int fd);
// Ends that, before `fd` is closed here.
void keep_in_forked_children(int fd);

}  // namespace platform
