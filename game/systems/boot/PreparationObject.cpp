#include "game/systems/boot/PreparationObject.h"

namespace Game
{
namespace
{
std::unique_ptr<PreparationObject> g_Instance;
}

PreparationObject* PreparationObject::get_Instance() { return g_Instance.get(); }
void PreparationObject::Install(std::unique_ptr<PreparationObject> object) { g_Instance = std::move(object); }
void PreparationObject::InstallDefault() { g_Instance = std::make_unique<PreparationObject>(0); }
} // namespace Game
