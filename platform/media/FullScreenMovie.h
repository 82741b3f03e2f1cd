#pragma once
// The engine's way to the shell's full-screen movie player: the internal call hands its request
// here and the shell's installed player plays it. Requests are also kept, oldest first, for the
// tests to read.
#include <cstdint>
#include <string>
#include <vector>

struct FullScreenMovieRequest
{
    std::string path;  // as the script gave it: a URL when it holds "://", else a path in the bundle
    bool isURL = false;
    uint8_t background[4] = {0, 0, 0, 255};  // RGBA
    int controlMode = 0;
    int scalingMode = 0;
};

namespace FullScreenMovie
{
using Player = bool (*)(const FullScreenMovieRequest& request);
// The shell's player (null: requests are only kept).
void SetPlayer(Player player);
Player GetPlayer();
// Keeps the request and hands it to the player; true without one.
bool Play(const FullScreenMovieRequest& request);
// The requests so far, oldest first, and their removal.
const std::vector<FullScreenMovieRequest>& GetRecordedRequests();
void ClearRecordedRequests();
}
