/*
 * Records each request under a mutex and then hands it to the installed player, whose result
 * becomes the result of Play.
 */
#include "platform/media/FullScreenMovie.h"

#include <mutex>

namespace FullScreenMovie
{
namespace
{
std::mutex g_Lock;
Player g_Player = nullptr;
std::vector<FullScreenMovieRequest>& Requests()
{
    static std::vector<FullScreenMovieRequest> s_Requests;
    return s_Requests;
}
} // namespace

void SetPlayer(Player player) { g_Player = player; }

Player GetPlayer() { return g_Player; }

bool Play(const FullScreenMovieRequest& request)
{
    {
        // The lock ends before the player runs, so a player may itself call Play or clear the
        // requests.
        std::lock_guard<std::mutex> guard(g_Lock);
        Requests().push_back(request);
    }
    return g_Player != nullptr ? g_Player(request) : true;
}

const std::vector<FullScreenMovieRequest>& GetRecordedRequests() { return Requests(); }

void ClearRecordedRequests()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    Requests().clear();
}
} // namespace FullScreenMovie
