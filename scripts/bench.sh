#!/usr/bin/env bash
# Builds the engine-core benchmark programs (Release, in their own build folder) and
# prints one table: each hot path against the baseline measured in the same program
# run, the ratio, the target and whether it is met. Not part of CI: timings on a
# shared machine are noisy, so read the table, don't gate on it.
#
#   scripts/bench.sh                 build into build-bench and run everything
#   scripts/bench.sh PROGRAM...      build and run only these programs (the table marks the rest "not run")
#   BENCH_BUILD_DIR=dir              another build folder
#   BENCH_JOBS=n                     parallel build jobs (default 3)
#   BENCH_REPETITIONS=n              runs of each benchmark; the median is used (default 3)
#   BENCH_SKIP_BUILD=1               run what is already built
#   BENCH_STARTUP_RUNS=n             player start-ups measured; the median is used (default 9)
#   BENCH_COLD_STARTUP_RUNS=n        player start-ups with empty caches (default 3)
#   BENCH_MEMORY_RUNS=n              300-frame player runs for the memory row (default 3)
#
# A program run is stopped after 30 minutes. The exit status is 0 when every program ran to
# its end, 1 otherwise (their rows say which).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
jobs="${BENCH_JOBS:-3}"
reps="${BENCH_REPETITIONS:-3}"
programs=(movra_memory_bench movra_concurrency_bench movra_serialize_bench net_bench quarn_luautility_bench game_lua_bench
          movra_script_behaviour_bench movra_webstreams_bench
          movra_startup_bench movra_prismel_bench movra_prismel_load_bench movra_textures_bench movra_meshes_bench
          movra_camera_bench movra_render_texture_pool_bench
          movra_image_decoding_bench movra_mesh_draw_bench movra_fonts_bench movra_material_bench
          movra_engine_rendering_bench movra_camera_frame_bench movra_atlas_outline_bench movra_text_layout_bench game_ui_toolkit_bench game_ui_widgets_bench
          movra_engine_ui_bench movra_canvas_ui_bench movra_skinning_bench movra_shadow_bench movra_imgui_repaint_bench game_rich_text_bench
          game_markup_bench game_ui_glue_xml_bench game_ui_glue_effects_bench movra_procedural_bench
          movra_bindings_imgui_bench movra_bindings_imgui_layout_bench movra_engine_ui_frame_bench
          game_ui_widgets_layout_bench movra_bindings_canvas_bench)
programs+=(movra_engine_ui_layout_bench)
programs+=(movra_native_views_bench)
programs+=(movra_movie_frame_bench)
programs+=(movra_engine_ui_selectable_bench)
programs+=(movra_engine_ui_input_field_bench)
programs+=(game_ui_widgets_events_bench)
programs+=(game_lua_members_engine_bench)
programs+=(game_systems_effects_bench)
programs+=(game_ui_glue_interaction_bench)
programs+=(game_ui_glue_events_bench)
programs+=(game_ui_glue_layout_bench)
programs+=(game_rich_text_kit_bench)
programs+=(game_ui_interaction_bench)
programs+=(game_ui_glue_world_bench)
programs+=(movra_skin_pass_bench)
programs+=(tarnek_sdk_bench)
programs+=(quarn_gatesdk_bench)
programs+=(quarn_lbssdk_bench)
programs+=(movra_bindings_gamecenter_bench)
programs+=(movra_gfxdevice_metal_bench)
programs+=(movra_animator_bench)
programs+=(movra_legacy_animation_bench)
programs+=(movra_physics_bench)
programs+=(movra_physics2d_bench)
programs+=(movra_terrain_bench)
programs+=(game_tween_bench)
programs+=(game_tween_run_bench)
programs+=(movra_particles_bench)
programs+=(movra_particles_legacy_bench)
programs+=(platform_audiokit_bench)
programs+=(movra_audio_bench)
programs+=(movra_imgui_peer_bench movra_text_layout_peer_bench)
programs+=(movra_network_bench)
programs+=(movra_network_decode_bench)
programs+=(game_systems_data_bench)
programs+=(game_boot_bench)
programs+=(game_systems_entities_bench)
programs+=(game_lua_members_text_bench)
programs+=(game_systems_downloads_bench)

if [[ $# -gt 0 ]]; then
  programs=("$@")
fi
# The longest one program run may take, in seconds.
limit=1800
# Whether PROGRAM is one of those to run.
chosen() {
  local program
  for program in "${programs[@]}"; do
    [[ "$program" == "$1" ]] && return 0
  done
  return 1
}

if [[ "${BENCH_SKIP_BUILD:-0}" != 1 ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DMOVRA_BUILD_TESTS=OFF -DMOVRA_BUILD_BENCH=ON >/dev/null
  # A program that does not build fails in its run below, and its rows say so.
  cmake --build "$build" -j"$jobs" --target "${programs[@]}" -- -k 0 || echo "some programs did not build" >&2
fi

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"

# run PROGRAM FILTER [REPETITIONS [NAME]]: one JSON file per program (or NAME, for a second
# run of a program), the benchmarks and their baselines together. A program that fails (or
# is missing) is noted in failed.tsv with its filter, its rows say so, and the script goes on.
run() {
  local program="$1" filter="$2" repetitions="${3:-$reps}" name="${4:-$1}" status=0
  chosen "$program" || return 0
  echo "running $name" >&2
  # A program that hangs is stopped at the limit; what it finished before still counts.
  (cd "$root" && timeout --kill-after=30 "$limit" "$build/bench/$program" \
      --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
      --benchmark_out="$results/$name.json" --benchmark_out_format=json \
      >/dev/null 2>"$results/$name.log") || status=$?
  if [[ $status != 0 ]]; then
    tail -n 20 "$results/$name.log" >&2
    if [[ $status == 124 || $status == 137 ]]; then
      echo "$name did not finish within $limit s" >&2
    else
      echo "$name failed (exit $status)" >&2
    fi
    printf '%s\t%s\t%s\n' "$name" "$status" "$filter" >> "$results/failed.tsv"
  fi
  return 0
}

run movra_memory_bench '^BM_(SystemMalloc|LabelDefault)/(16|128|1024)(/|$)'
# The scaling row needs the whole machine: the load average around its run goes with it.
cat /proc/loadavg > "$results/concurrency.loadavg" 2>/dev/null || true
run movra_concurrency_bench '^BM_(DirectCall|JobOverhead/4|WorkDirect|WorkScaling|Memcpy|StreamBuffer)'
cat /proc/loadavg >> "$results/concurrency.loadavg" 2>/dev/null || true
run movra_serialize_bench '^BM_(CachedBlockReaderFile|FreadFile)$'
run movra_network_bench '^BM_(SendRoundPack|SendRoundMemcpy|BlockArenaAllocate|MallocFree|RPCRoundTrip|RawPacketRoundTrip)(/real_time)?$'
run movra_network_decode_bench '^BM_(DecodeEightParameterCall|ReadEightFieldsWithThePacker)$'
run net_bench '^BM_(MppcDecompress|ZlibInflate)$'
run quarn_luautility_bench '^BM_(BareCFunction|CBinaryReadInt32|PbVarintSize)$'
run game_lua_bench '^BM_(BareCFunctionInTable|BoundStaticMember)$'
run game_lua_members_text_bench '^BM_(GameLib|Iconv)(Encode|Decode)Utf16/'
run movra_script_behaviour_bench '^BM_(ScriptBehaviourUpdate|NativeBehaviourUpdate)$'
run movra_webstreams_bench '^BM_(HttpLayerDownload|CurlEasyDownload)/'
run movra_startup_bench '^BM_(TrueProcess|PlayerFirstPresent|PlayerAgainstMinimalEgl|PlayerAgainstFrameReplay)' "${BENCH_STARTUP_RUNS:-9}"
# A run of its own: scripts/run.sh's 300 frames take about 17 s each, so fewer repetitions.
# A user's first start: empty program and driver caches for each player run (three runs: each
# compiles every shader).
run movra_startup_bench '^BM_ColdCachePlayerAgainstMinimalEgl' "${BENCH_COLD_STARTUP_RUNS:-3}" movra_startup_bench_cold
run movra_startup_bench '^BM_PlayerMemory300Frames' "${BENCH_MEMORY_RUNS:-3}" movra_startup_bench_memory
run movra_prismel_bench '^BM_(PrismelParse|PrismelScanOnly|SheetFindFloat|LowerBoundFloat)$'
run movra_prismel_load_bench '^BM_(PrismelLoadShaderSet|RawGLLinkShaderSet)$'
run movra_meshes_bench '^BM_(MemcpyMeshRecord|ReadMeshRecord|DecompressMesh)$'
run movra_textures_bench '^BM_(ConvertARGB32ToRGBA32|MemcpyImage|BilinearMipChain|MemcpyMipChain|ETC2Decode(Ours|Mesa))$'
run movra_native_views_bench '^BM_NativeViews(FortyViewPanel|FrameAlone)$'
run movra_movie_frame_bench '^BM_MovieFrame(Decode|DecodeAndUpload)$'
run movra_procedural_bench '^BM_Proctex'
run movra_render_texture_pool_bench '^BM_(PoolTemporary|CreateReleaseEachTime)$'
run movra_camera_bench '^BM_(IntersectAABBPlanes|MemcpyBounds|CullForRendering|BarePlaneTest)'
run movra_atlas_outline_bench '^BM_(OutlineBuild|ThresholdAlpha|PackTextures200|CopyIntoAtlasBuffer)$'
run movra_image_decoding_bench '^BM_(LoadImagePNG|LibpngDecodePNG|LoadImageJPEG|LibjpegDecodeJPEG)$'
run movra_fonts_bench '^BM_(RequestNewGlyphs|FreeTypeRenderGlyphs|RequestPresentCharacters|UnorderedMapCharacters)$'
run movra_text_layout_bench '^BM_(TextMeshGeneratorGet|UnorderedMapTexts|LayoutThousandCharacters|GlyphLookups)$'
run movra_canvas_ui_bench '^BM_(CanvasRebuildGamma|CanvasRebuildLinear|MemcpyCanvasVertices|CanvasSortItems|StdSortKeys)$'
run movra_mesh_draw_bench '^BM_(TransformVertices|MemcpyVertices|ScalarTransformVertices|MeshVerticesGetSet|MemcpyMeshVertices|TwentyCubes|ThousandSprites|BuildLineStrip165|MemcpyLineStrip165)'
run movra_material_bench '^BM_(MaterialSetPass|DirectUseProgramUniforms)/'
run movra_skinning_bench '^BM_(SkinPackedJobs|SkinGenericLoop)/'
run movra_skin_pass_bench '^BM_SkinPass(Gpu|Cpu)'
run movra_gfxdevice_metal_bench '^BM_(MetalFixedFunctionDrawConstants|MemcpyDrawConstants)$'
run movra_animator_bench '^BM_(KelvoDenseEvaluate200|MemcpyDenseFrame200|KelvoStreamedForward200|AnimationCurveEvaluate200|KelvoNormalize|InverseSqrtNormalize|ValueArrayBlend4x300|MemcpyBlendInputs4x300|LocalToGlobal60|GlmMatrixChain60|DancerRetargetIKTwist|DancerLocalToGlobal|StateMachineEvaluateDancerBase|BlendTreeEvaluateDancerLocomotion|EvaluateControllerDancerHumanoid|EvaluateControllerDancerGeneric|ClipValuesToValueArrayWalk|MemcpyWalkValues)$'
run movra_animator_bench '^BM_(UpdateAnimators100(Dancers|Cylinders)/workers:(0|4)|PlainCylinders100|PlainHumanoids100)$' "$reps" movra_animator_update_bench
run movra_legacy_animation_bench '^BM_(LegacyFrame32States|LegacyFrame33States|CachedSegmentSlowTimes|UncachedSegmentSlowTimes)$'
run movra_physics_bench '^BM_(PhysicsRaycastThousandColliders|BareRayTestThousandBoxes|BatchRaycast256Segments|Bare256RayTests|PhysicsFixedStepThousandBodies|BareStepSimulationThousandBodies|MeshColliderShapeTenThousandTriangles|BareBvhTriangleMeshTenThousandTriangles|ControllerMove|BareCapsuleConvexSweep|ClothStepAndUpload32x32|ClothUploadOnly32x32)$'
# A run of its own: the scenes share the engine's main physics scene with the rows above.
run movra_physics_bench '^BM_(PhysicsThousandBoxes|BareThousandBoxes)/[0-2]$' "$reps" movra_physics_scenes
run movra_physics2d_bench '^BM_(Physics2DFixedStep500Bodies|BareB2WorldStep500Bodies|Physics2DThousandBodiesDrop|BareB2WorldThousandBodiesDrop|Physics2DRaycastAllThousandFixtures|BareB2WorldRayCastThousandFixtures)$'
run movra_terrain_bench '^BM_Terrain(SelectLevels|DistancePass|BaseMapBlend|BaseMapFloatLoop|TreesCameraTurning|TreesCameraStill|DetailPatchBuild|DetailPlacementLoop)$'
run platform_audiokit_bench '^BM_(MixBlockHundredResampledChannels|BlockRealTime|MixThirtyTwoVoices48kStereo|PlainLinearThirtyTwoVoices48kStereo|KitDecodeOgg10s|OvReadFloatOgg10s)'
run movra_audio_bench '^BM_(SourceUpdatesHundred3D|BareChannelsHundred3D|ScriptFilterBlock1024x2|NativeUnitCopy1024x2)$'
run game_tween_bench '^BM_TravelFollowThousand(Table|Direct)$'
run game_tween_run_bench '^BM_(StepThousandTravelTweens|SetThousandTravelPositions|LaunchThousandTweens|AddThousandPlainBehaviours)$'
run movra_particles_bench '^BM_(ParticleSteps10K/(1|4)|MemcpyParticles10K|ParticleLifetimeLooks10K|PlainLifetimeLooks10K|ParticleMotionPass10K|MemcpyMotionArrays10K|ParticleQuads5333|MemcpyQuads5333|SortParticles10K|StdSortPairs10K|CatchUpClosedForm|CatchUpStepped|RaysAtQualityOne|BatchRaycastAlone)'
run movra_particles_legacy_bench '^BM_(LegacySort(Reversed|Sorted)|StdSortKeys(Reversed|Sorted))$'
run movra_engine_rendering_bench '^BM_(MaterialSetFloatById|NativeSetFloatDirect|MaterialSetFloatByName)$'
run movra_camera_frame_bench '^BM_(CameraDemoFrame|BareGLDemoFrame)'
# The same pair on Mesa's no-op driver: what is left is the submitting thread's own work. A
# run named PROGRAM@TAG files its benchmarks under NAME@TAG.
GALLIUM_NOOP=1 run movra_camera_frame_bench '^BM_(CameraDemoFrame|BareGLDemoFrame)' "$reps" movra_camera_frame_bench@noop
run movra_imgui_repaint_bench '^BM_(GUIRepaintLabelsButtons|DynamicVBOPrebuiltQuads)$'
# The GUI against Dear ImGui: to the draw calls on Mesa's no-op driver, then drawn and finished
# on llvmpipe. The load average around the pair goes into its rows.
cat /proc/loadavg > "$results/peers.loadavg" 2>/dev/null || true
GALLIUM_NOOP=1 run movra_imgui_peer_bench '^BM_(GUIRepaint400Controls|ImGuiFrame400Controls)$' "$reps" movra_imgui_peer_bench_noop
run movra_imgui_peer_bench '^BM_(GUIRepaint400ControlsFinished|ImGuiFrame400ControlsDrawnES3)/'
cat /proc/loadavg >> "$results/peers.loadavg" 2>/dev/null || true
run movra_text_layout_peer_bench '^BM_(LayoutParagraph2000|HarfBuzzParagraph2000)$'
run movra_bindings_imgui_bench '^BM_GUIButton(Managed|Native)$'
run movra_bindings_imgui_layout_bench '^BM_GUILayoutWindow(LaidOut|Fixed)$'
run movra_shadow_bench '^BM_(ShadowCasterCullFourCascades|ShadowBareFrustumTest)$'
run game_ui_toolkit_bench '^BM_(GrowListRefill|StdVectorRefill|CsvTableRows|SplitTableBytes|SpringFactorSecond|OnePowf|WrapPrintChinese10K|FreeTypeAdvances10K)$'
run game_ui_widgets_bench '^BM_(PanelFrameOneWidgetChanging|PanelFullRebuild|MemcpyPanelVertices|AtlasMarkAsChanged|FindAtlasSprites|RadialFill|SimpleFill|StepThousandTweenPositions|SetThousandPositions|OpenPopupFiftyItems|AddFiftyLabels)$'
run game_ui_widgets_layout_bench '^BM_(NormalizeWidgetDepths2000|StableSortDepths2000|ShrinkLabel500|WrapLabelTextOnce500)$'
run game_ui_widgets_events_bench '^BM_(EventCameraTenTouches500Widgets|TenRaycastAll500Colliders)$'
run game_lua_members_engine_bench '^BM_(ShiftWidgetDepthThousand|SetDepthThousand|MarkupLibConvertFullChat|ConvertToRichTextChat|LpegConvertChat)$'
run game_systems_effects_bench '^BM_(SunBloomFrame|FivePlainBlitsOfBloomSizes|ChainFrameThousandNodes|ThousandDirectTicks)$'
run movra_bindings_canvas_bench '^BM_(CanvasSetVerticesInternal|MemcpyCanvasVertices60K)$'
run game_rich_text_bench '^BM_(CompileNotice10K|ReadNoticeReaderOnly|LayoutLongWord|TwoThousandMeasures)$'
run game_markup_bench '^BM_(MarkupRichText1MB|LpegRichText1MB|MarkupPathologicalLine|MarkupPlainLine)$'
run game_ui_glue_xml_bench '^BM_(XmlTreeBuilder1MB|LibxmlReadMemory1MB)$'
run game_systems_downloads_bench '^BM_(FileDownloaderDownload64MiB|CurlEasyDownload64MiB|ComputeMd5File64MiB|EvpDigestMd5File64MiB)(/real_time)?$'
run game_ui_glue_effects_bench '^BM_(PooledEffectSpawnRecycle1000|InstantiateDestroy1000)$'
run game_ui_glue_interaction_bench '^BM_(ThousandActiveStateLinksChainsOfTen|ThousandSetActive|EventTriggerClick|RunListSameList|ScratchAtFiveStamps|MemcpyScratchMask|MeasureScratchedRatio|ReadHundredScratchSamples)$'
run game_ui_glue_events_bench '^BM_(ClickToLuaHandler|BareLuaPCall|ScrollStep100000Items|ScrollStep100Items)$'
run game_ui_glue_layout_bench '^BM_(RepositionCulledStripThousand|LayoutStripThousand|NotifierToggleFiveHundred|ReadFiveHundredPositions)$'
run game_rich_text_kit_bench '^BM_(RebuildFortyRunNotice|CreateFortyLabels|FloatingLabelsFrame|SixHundredCurveEvaluations)$'
run game_ui_interaction_bench '^BM_(ScrollDragFrameWrapThousand|ScrollPanelRefillThousand|StepThousandSpringPositions|SetThousandSpringTargets)$'
run game_ui_glue_world_bench '^BM_(FiveHundredFollowersFrame|FiveHundredWorldToViewportPoint|CellTimeUpdateHundredStamps|Uv2UploadAlone)$'
run movra_engine_ui_bench '^BM_(ClickUpTenDeepHierarchy|DirectHandlerCall)$'
run movra_engine_ui_frame_bench '^BM_(TouchModuleFrameTenFingers|TenPhysicsRaycastAll|GraphicRaycastThousand|ThousandRectangleContainsScreenPoint|RebuildThousandSlicedImages|CopyThousandSlicedImagesVertices)$'
run movra_engine_ui_layout_bench '^BM_(LayoutRebuildFiveHundredLabels|FiveHundredMeasureWidth|FillVerticesThousandCharacters|PopulateThousandCharacters)$'
run movra_engine_ui_selectable_bench '^BM_(NeighbourInDirectionFiveHundred|ScoreFiveHundredCentres)$'
run movra_engine_ui_input_field_bench '^BM_(TypeTwoHundredCharacters|PopulateGrowingTextTwoHundred|CoastingLateUpdateTwoHundredRows|SetContentPositionOnly)$'
run game_systems_data_bench '^BM_(SequenceTablesLoadAll5000|XmlReadMemoryOfTheFiles|TickThousandCountdowns|PlainLoopOverThousandFloats)$'
run game_systems_entities_bench '^BM_(TwoHundredWalkingEntitiesFrame|TwoHundredDirectRaysAndLookups)$'
run game_boot_bench '^BM_(CheckServerList200|XmlReadMemoryOfTheList)$'
run tarnek_sdk_bench '^BM_(NetWorkRoute200Posts|CurlEasy200Posts|NameRegistrationThroughTheScreen|NameRegistrationThroughNetWorkRoute|OpenAccountListFromLayout|BuildAccountListInCode)(/real_time)?$'
run quarn_gatesdk_bench '^BM_(GateSDKAction|BareFunction)$'
run quarn_lbssdk_bench '^BM_(LbsActionFromLua|LbsFacadeDirect|MapProjectionConversions|ProjTransConversions)$'
run movra_bindings_gamecenter_bench '^BM_(DeliverQueuedAnswers|DirectStaticInvocations)$'

python3 - "$results" "$(nproc)" <<'EOF'
import json, os, re, statistics, sys

results, cores = sys.argv[1], int(sys.argv[2])
scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
times = {}
counters = {}
# The message of each benchmark that stopped with an error, by name.
errors = {}

def finished_benchmarks(path):
    # The benchmarks of one program's output. A program that died mid-run leaves the file cut
    # after its last finished benchmark: those before the cut still count.
    with open(path, errors="replace") as f:
        text = f.read()
    try:
        return json.loads(text).get("benchmarks", [])
    except ValueError:
        pass
    start = text.find('"benchmarks"')
    start = text.find("[", start) if start >= 0 else -1
    if start < 0:
        return []
    decoder, at, found = json.JSONDecoder(), start + 1, []
    while True:
        while at < len(text) and text[at] in " \t\r\n,":
            at += 1
        try:
            b, at = decoder.raw_decode(text, at)
        except ValueError:
            return found
        if isinstance(b, dict):
            found.append(b)

for file_name in sorted(os.listdir(results)):
    if not file_name.endswith(".json"):
        continue
    path = os.path.join(results, file_name)
    runs = {}
    for b in finished_benchmarks(path):
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors.setdefault(re.sub(r"/(real_time|manual_time|iterations:\d+)", "", name), b.get("error_message", ""))
            continue
        tag = file_name[:-5].partition("@")[2]
        # Wall time where the benchmark asks for it (threads at work, or a time it measures
        # itself); otherwise the process's CPU time, which another process on a shared
        # machine disturbs less.
        measure = "real_time" if "/real_time" in name or "/manual_time" in name else "cpu_time"
        key = re.sub(r"/(real_time|manual_time|iterations:\d+)", "", name) + (f"@{tag}" if tag else "")
        runs.setdefault(key, []).append(b[measure] * scale[b.get("time_unit", "ns")])
        for counter in ("process_wall_ms", "process_cpu_ms", "thread_cpu_us", "player_wall_ms", "egl_wall_ms",
                        "player_first_present_ms", "egl_first_present_ms",
                        "peak-resident", "egl_peak_resident", "resident-driver-libraries", "resident-other-files",
                        "resident-anonymous", "engine-heaps-reserved", "managed-heap", "lua", "new-delete", "malloc-other",
                        "max_error", "paired_ratio", "bare_thread_cpu_us",
                        "peer_wall_ms", "peer_first_present_ms", "peer_peak_resident"):
            if counter in b:
                counters.setdefault((key, counter), []).append(b[counter])
    for key, values in runs.items():
        times[key] = statistics.median(values)
counters = {key: statistics.median(values) for key, values in counters.items()}

# Programs that failed, with the filters of their runs: a row none of whose times came in
# names the program that should have given them.
failed = []
try:
    with open(os.path.join(results, "failed.tsv")) as f:
        for entry in f:
            run_name, status, pattern = entry.rstrip("\n").split("\t", 2)
            failed.append((run_name.partition("@")[2], run_name, status, re.compile(pattern)))
except OSError:
    pass

def failure(*names):
    for name in names:
        if name not in times and name.partition("@")[0] in errors:
            return f"error: {errors[name.partition('@')[0]]}"
    for name in names:
        base, _, tag = name.partition("@")
        for run_tag, run_name, status, pattern in failed:
            if run_tag == tag and any(pattern.search(base + suffix) for suffix in ("", "/", "/real_time")):
                if status in ("124", "137"):
                    return f"did not finish ({run_name} stopped at the time limit)"
                return f"did not finish ({run_name} exit {status})"
    return "not run"

rows = []

def row(path, baseline, ratio, target, met):
    rows.append((path, baseline, ratio, target, met))

def slower(path, name, base, baseline, limit):
    # Ratio of times: how many times slower than the baseline; target is an upper bound.
    if name in times and base in times:
        r = times[name] / times[base]
        row(path, baseline, f"{r:.2f}x", f"<= {limit}x", "yes" if r <= limit else "NO")
    else:
        row(path, baseline, "n/a", f"<= {limit}x", failure(name, base))

def faster(path, name, base, baseline, fmt, target, limit):
    # Ratio of speeds (baseline time over path time); target is a lower bound.
    if name in times and base in times:
        r = times[base] / times[name]
        row(path, baseline, fmt(r), target, "yes" if r >= limit else "NO")
    else:
        row(path, baseline, "n/a", target, failure(name, base))

for size in (16, 128, 1024):
    slower(f"allocate+free, default label, {size} B, 1 thread", f"BM_LabelDefault/{size}",
           f"BM_SystemMalloc/{size}", "malloc/free", 1.3)
for size in (16, 128, 1024):
    slower(f"allocate+free, default label, {size} B, 4 threads", f"BM_LabelDefault/{size}/threads:4",
           f"BM_SystemMalloc/{size}/threads:4", "malloc/free", 1.3)
faster("MPPC decompression of the text", "BM_MppcDecompress", "BM_ZlibInflate", "zlib inflate",
       lambda r: f"{r:.2f}x speed", ">= 1.0x speed", 1.0)
slower("empty jobs, 4 workers, submit+wait", "BM_JobOverhead/4", "BM_DirectCall", "direct call", 50)
scaled = f"BM_WorkScaling/{cores}"
faster(f"10 us jobs on {cores} processors", scaled, "BM_WorkDirect", "same work on one thread",
       lambda r: f"{r:.2f}x speed-up", f">= {0.8 * cores:.1f}x", 0.8 * cores)
# Other work on the machine takes processors from the scaling run: a miss while the load
# average (before or after the run) was above the processor count says so instead.
try:
    with open(os.path.join(results, "concurrency.loadavg")) as f:
        load = max(float(line.split()[0]) for line in f if line.strip())
except (OSError, ValueError):
    load = None
if load is not None and load > cores and rows[-1][4] == "NO":
    rows[-1] = rows[-1][:4] + (f"machine busy (load {load:.1f} > {cores})",)
faster("stream buffer, 4 KiB chunks, 2 threads", "BM_StreamBuffer/4096", "BM_Memcpy", "memcpy",
       lambda r: f"{100 * r:.0f} %", ">= 50 %", 0.5)
slower("cached block reader, 4-byte reads, file", "BM_CachedBlockReaderFile", "BM_FreadFile", "fread 4 B", 2)
slower("Lua module call: cbinary read", "BM_CBinaryReadInt32", "BM_BareCFunction", "bare lua_CFunction", 1.2)
slower("Lua module call: pb.varint_size", "BM_PbVarintSize", "BM_BareCFunction", "bare lua_CFunction", 1.2)
slower("Lua bound static call (game binder)", "BM_BoundStaticMember", "BM_BareCFunctionInTable",
       "bare lua_CFunction, same work, same lookup", 1.3)
slower("Update of 10,000 script behaviours (managed run time)", "BM_ScriptBehaviourUpdate",
       "BM_NativeBehaviourUpdate", "native behaviours, same method body", 6)
faster("16 MiB loopback download through the HTTP layer", "BM_HttpLayerDownload", "BM_CurlEasyDownload",
       "libcurl easy interface, same process and server", lambda r: f"{r:.2f}x speed", ">= 0.9x speed", 0.9)
slower("LoadImage of a 1024 x 1024 PNG", "BM_LoadImagePNG", "BM_LibpngDecodePNG", "libpng decode to ARGB", 1.2)
slower("LoadImage of a 1024 x 1024 JPEG", "BM_LoadImageJPEG", "BM_LibjpegDecodeJPEG", "libjpeg decode to RGB", 1.2)
slower("Prismel parse of the demo shaders", "BM_PrismelParse", "BM_PrismelScanOnly", "scanner alone", 3)
slower("loading the demo shader set on Mesa ES 3 (parse, build, link)", "BM_PrismelLoadShaderSet",
       "BM_RawGLLinkShaderSet", "raw GL compile+link of the same programs", 1.5)
for count in (10, 100):
    slower(f"Material::SetPass, {count} vector properties, Mesa ES 3", f"BM_MaterialSetPass/{count}",
           f"BM_DirectUseProgramUniforms/{count}", "glUseProgram + glUniform4fv directly", 3)
slower("constants of 10,000 fixed-function draws on the Metal back end", "BM_MetalFixedFunctionDrawConstants",
       "BM_MemcpyDrawConstants", "memcpy of both uniform blocks per draw", 25)
slower("Material.SetFloat(id, v) through its internal-call slot", "BM_MaterialSetFloatById",
       "BM_NativeSetFloatDirect", "the native body called directly", 1.5)
slower("Material.SetFloat(name, v), the name converted each call", "BM_MaterialSetFloatByName",
       "BM_MaterialSetFloatById", "SetFloat(id, v)", 30)
slower("property sheet FindFloat, 64 floats", "BM_SheetFindFloat", "BM_LowerBoundFloat", "std::lower_bound", 2)
slower("image ARGB32 to RGBA32, 1024 x 1024", "BM_ConvertARGB32ToRGBA32", "BM_MemcpyImage", "memcpy of the image", 3)
slower("bilinear mip chain of 1024 x 1024 ARGB32", "BM_BilinearMipChain", "BM_MemcpyMipChain",
       "memcpy of the chain's levels", 20)
faster("ETC2 RGBA8 decode, 256 x 256", "BM_ETC2DecodeOurs", "BM_ETC2DecodeMesa", "Mesa upload, draw, read-back",
       lambda r: f"{r:.2f}x speed", ">= 1.0x speed", 1.0)
slower("procedural 512 x 512 through the system (queue, worker, upload)", "BM_ProctexSystemGeneration512",
       "BM_ProctexKitDirect512", "the stand-in kit called on the main thread", 2.5)
faster("procedural material load from the asset cache, 512 x 512", "BM_ProctexCachedLoad512",
       "BM_ProctexGeneratedLoad512", "the same load generated", lambda r: f"{r:.2f}x speed", ">= 1.0x speed", 1.0)
slower("Mesh record read, 20,000 vertices", "BM_ReadMeshRecord", "BM_MemcpyMeshRecord", "memcpy of the record", 5)
slower("DecompressMesh, the same mesh at level 2", "BM_DecompressMesh", "BM_ReadMeshRecord", "reading it plain", 40)
faster("GetTemporary+ReleaseTemporary, 256 x 256, 20 free", "BM_PoolTemporary", "BM_CreateReleaseEachTime",
       "create+release a render texture each time", lambda r: f"{r:.1f}x speed", ">= 10x speed", 10)
for count in (10000, 100000):
    slower(f"IntersectAABBPlanes, {count:,} boxes", f"BM_IntersectAABBPlanes/{count}", f"BM_MemcpyBounds/{count}",
           "memcpy of the bounds", 40)
slower("CullForRendering, 10,000 renderers", "BM_CullForRendering", "BM_BarePlaneTest",
       "bare plane test of their boxes", 3)
for bones in (1, 2, 4):
    for workers in (1, 4):
        faster(f"CPU skinning, {bones} bone(s), 10,000 vertices, {workers} worker(s)",
               f"BM_SkinPackedJobs/{bones}/{workers}", f"BM_SkinGenericLoop/{bones}", "generic loop, 1 thread",
               lambda r: f"{r:.2f}x", ">= 1x", 1.0)
slower("Physics::Raycast over 1,000 static box colliders", "BM_PhysicsRaycastThousandColliders",
       "BM_BareRayTestThousandBoxes", "Bullet's rayTest on a world of the same boxes", 2)
slower("a 256-segment IRaycast batch among 1,000 static colliders", "BM_BatchRaycast256Segments",
       "BM_Bare256RayTests", "256 bare rayTest calls of the same segments", 2)
slower("fixed step of 1,000 bodies (half resting) with write-back and reports", "BM_PhysicsFixedStepThousandBodies",
       "BM_BareStepSimulationThousandBodies", "bare stepSimulation of the same Bullet bodies", 2)
for arg, scene, goal in ((0, "falling", 1.3), (1, "settled on a floor and awake", 1.5), (2, "all asleep", 1.3)):
    slower(f"3D physics step, 1,000 boxes {scene}, with write-back and reports", f"BM_PhysicsThousandBoxes/{arg}",
           f"BM_BareThousandBoxes/{arg}", "the same scene in a bare btDiscreteDynamicsWorld", goal)
# The 2D world against bare Box2D on the same scenes (same shapes, skin, friction, damping, mass,
# iterations 8/3, 0.02 s steps, the same fixture history); max_error is how far the engine's
# shown boxes end from the bare ones.
for name, base, path in (
        ("BM_Physics2DThousandBodiesDrop", "BM_BareB2WorldThousandBodiesDrop",
         "2D physics step, 1,000 bodies falling and stacked (25 x 40 dropped, 100 steps), with write-back and messages"),
        ("BM_Physics2DFixedStep500Bodies", "BM_BareB2WorldStep500Bodies",
         "2D physics step, 500 resting bodies (sleeping off), with write-back and stay messages")):
    slower(path, name, base, "the same scene in bare Box2D", 1.2)
    error = counters.get((name, "max_error"))
    if error is not None and error > 0 and rows[-1][4] == "yes":
        rows[-1] = rows[-1][:4] + (f"scenes differ (max_error {error:.2g})",)
if "BM_Physics2DRaycastAllThousandFixtures" in times and "BM_BareB2WorldRayCastThousandFixtures" in times:
    row("Physics2D RaycastAll over 1,000 static box fixtures, 64 rays", "bare b2World::RayCast collecting every crossing",
        f"{times['BM_Physics2DRaycastAllThousandFixtures'] / times['BM_BareB2WorldRayCastThousandFixtures']:.2f}x",
        "reported", "-")
else:
    row("Physics2D RaycastAll over 1,000 static box fixtures, 64 rays", "bare b2World::RayCast collecting every crossing",
        "n/a", "reported", failure("BM_Physics2DRaycastAllThousandFixtures", "BM_BareB2WorldRayCastThousandFixtures"))
slower("mesh collider shape of 9,800 triangles (data, welding, tree)", "BM_MeshColliderShapeTenThousandTriangles",
       "BM_BareBvhTriangleMeshTenThousandTriangles", "a bare btBvhTriangleMeshShape build of them", 2)
slower("a character controller move (step-up, slide, step-down) among 400 boxes", "BM_ControllerMove",
       "BM_BareCapsuleConvexSweep", "one bare convexSweepTest of the same capsule", 8)
slower("a 32 x 32 cloth step (pinned, bending, wind) with its vertex upload", "BM_ClothStepAndUpload32x32",
       "BM_ClothUploadOnly32x32", "the interleaved upload of the same vertices alone", 1000)
# Informational on Mesa's software rasteriser: transform feedback runs on the CPU there too.
faster("skinning pass on the GPU (ES 3 transform feedback), 10,000 vertices, frame", "BM_SkinPassGpu",
       "BM_SkinPassCpu", "CPU jobs into the mapped skin buffer", lambda r: f"{r:.2f}x", "report", 0.0)
slower("TransformVertices, 1,024 vertices (position, normal, uv)", "BM_TransformVertices", "BM_MemcpyVertices",
       "memcpy of the vertices", 8)
faster("TransformVertices, 1,024 vertices", "BM_TransformVertices", "BM_ScalarTransformVertices",
       "plain scalar loop", lambda r: f"{r:.2f}x speed", ">= 1.5x speed", 1.5)
slower("Mesh.vertices get+set through the internal calls, 1,024 vertices", "BM_MeshVerticesGetSet",
       "BM_MemcpyMeshVertices", "memcpy out and back", 100)
faster("twenty cubes in one dynamic batch, frame on llvmpipe", "BM_TwentyCubesDynamicBatch",
       "BM_TwentyCubesSingleDraws", "twenty single draws", lambda r: f"{r:.2f}x speed", ">= 1.0x speed", 1.0)
faster("1,000 sprites in batches of up to 2,048 indices, frame on llvmpipe", "BM_ThousandSpritesBatched",
       "BM_ThousandSpritesSingle", "1,000 single sprite draws", lambda r: f"{r:.2f}x speed", ">= 1.0x speed", 1.0)
slower("500 new glyphs through RequestCharactersInTexture, DejaVu Sans 16 px", "BM_RequestNewGlyphs",
       "BM_FreeTypeRenderGlyphs", "bare FreeType load+render of them", 2)
slower("all-present RequestCharactersInTexture, per character", "BM_RequestPresentCharacters",
       "BM_UnorderedMapCharacters", "unordered_map lookup", 2)
slower("TextMeshGenerator::Get, a hit among 500 cached layouts", "BM_TextMeshGeneratorGet", "BM_UnorderedMapTexts",
       "unordered_map lookup of the same texts", 2)
slower("100 generic animators (two swaying bones each), update with transform writes, 1 thread",
       "BM_UpdateAnimators100Cylinders/workers:0", "BM_PlainCylinders100",
       "a plain loop interpolating the same samples, storing the same normalised local transforms and notifying once per cylinder", 4)
slower("100 humanoid animators (a walk of twelve muscles, root and feet on 18 bones each), update with transform writes, 1 thread",
       "BM_UpdateAnimators100Dancers/workers:0", "BM_PlainHumanoids100",
       "a plain loop interpolating the same samples, retargeting them bone by bone and writing the same local transforms", 30)
slower("NormalizeWidgetDepths over 2,000 widgets", "BM_NormalizeWidgetDepths2000", "BM_StableSortDepths2000",
       "std::stable_sort of their depths", 10)
slower("a UI click dispatched up a 10-deep hierarchy to one handler (EventDispatch::ExecuteHierarchy)",
       "BM_ClickUpTenDeepHierarchy", "BM_DirectHandlerCall", "calling that handler's method directly", 100)
slower("MarkupLib.ConvertFull of a chat line", "BM_MarkupLibConvertFullChat", "BM_LpegConvertChat",
       "an LPeg grammar of the same shape, from the same Lua state", 3)
slower("one lit demo frame on llvmpipe: every camera culled and rendered, glFinish", "BM_CameraDemoFrame",
       "BM_BareGLDemoFrame", "bare OpenGL ES program, same triangles and programs", 1.1)
# Against a library doing the same work: goals from what the library takes.
slower("refilling a GrowList of 4,096 vectors", "BM_GrowListRefill", "BM_StdVectorRefill",
       "std::vector clear and push_back", 1.5)
slower("200 account SDK posts through NetWorkRoute to the stand-in server (TLS, four at a time)",
       "BM_NetWorkRoute200Posts", "BM_CurlEasy200Posts", "the same posts through libcurl's easy interface", 1.3)
slower("1,000 coordinate conversions of the map's projection", "BM_MapProjectionConversions",
       "BM_ProjTransConversions", "PROJ's proj_trans, EPSG:4326 to EPSG:3857", 1.3)
slower("10,000 small BlockArena::Allocate calls", "BM_BlockArenaAllocate", "BM_MallocFree",
       "10,000 malloc and free of the same sizes", 1.3)
slower("SequenceTables::LoadAll of 5,000 entries (four data files)", "BM_SequenceTablesLoadAll5000",
       "BM_XmlReadMemoryOfTheFiles", "libxml2's xmlReadMemory of the same files", 1.5)
slower("a 1 MB XML document into a tree (XmlTreeBuilder)", "BM_XmlTreeBuilder1MB", "BM_LibxmlReadMemory1MB",
       "libxml2's xmlReadMemory of the same document", 1.5)
slower("FileDownloader::Download of 64 MiB from lighttpd on 127.0.0.1", "BM_FileDownloaderDownload64MiB",
       "BM_CurlEasyDownload64MiB", "a plain libcurl easy download of the same URL into a file", 1.1)
slower("DownloadQueue::ComputeMd5 of a 64 MiB file", "BM_ComputeMd5File64MiB", "BM_EvpDigestMd5File64MiB",
       "reading it and OpenSSL's EVP_Digest (MD5)", 1.1)
slower("chat markup to label markup, 1 MB of chat lines (ConvertToRichText)", "BM_MarkupRichText1MB",
       "BM_LpegRichText1MB", "an LPeg grammar of the same shape, in-process", 1.5)
slower("sorting 10,000 canvas items that overlap nothing", "BM_CanvasSortItems", "BM_StdSortKeys",
       "std::sort of their keys", 2)
slower("sorting 10,000 particles by distance, in place", "BM_SortParticles10K",
       "BM_StdSortPairs10K", "std::sort of (key, index) pairs", 2)
# Reported ratios (no target): outlines and atlas packing against their plain passes.
for path, name, base, baseline in (
        ("OutlineGenerator::Build, 2048 x 2048 alpha image", "BM_OutlineBuild", "BM_ThresholdAlpha",
         "one pass thresholding its alpha"),
        ("shadow casters of a directional light, 5,000 boxes: caster planes, four cascades, sorting",
         "BM_ShadowCasterCullFourCascades", "BM_ShadowBareFrustumTest", "bare frustum test of the same boxes"),
        ("PackTextures of 200 inputs", "BM_PackTextures200", "BM_CopyIntoAtlasBuffer",
         "copying their pixels into an atlas-sized buffer"),
        ("laying out 1,000 characters (PopulateTextGeneration)", "BM_LayoutThousandCharacters",
         "BM_GlyphLookups", "1,000 glyph lookups of the font"),
        ("one account registration by name through the fast registration screen, with the login after it",
         "BM_NameRegistrationThroughTheScreen", "BM_NameRegistrationThroughNetWorkRoute",
         "the same two calls through NetWorkRoute directly"),
        ("opening the account list screen from its layout file (read, parsed, built, prepared)",
         "BM_OpenAccountListFromLayout", "BM_BuildAccountListInCode", "building the same tree in code"),
        ("10,000 GateSDK.action(\"getChannelId\") calls from Lua", "BM_GateSDKAction", "BM_BareFunction",
         "a bare lua_CFunction returning the same string"),
        ("10,000 LBSSDK.action(\"getLatLng\") calls from Lua", "BM_LbsActionFromLua", "BM_LbsFacadeDirect",
         "10,000 direct facade calls formatting the same answer"),
        ("1,000 queued Game Center answers delivered one per dispatch", "BM_DeliverQueuedAnswers",
         "BM_DirectStaticInvocations", "1,000 direct invocations of the same static method"),
        ("a 40-view native panel composited over a 1136 x 640 frame", "BM_NativeViewsFortyViewPanel",
         "BM_NativeViewsFrameAlone", "the frame alone (clear and glFinish)"),
        ("a 568 x 320 movie picture decoded and uploaded into a texture", "BM_MovieFrameDecodeAndUpload",
         "BM_MovieFrameDecode", "decoding it alone"),
        ("legacy network send round: 500 transform views packed as deltas for 16 players", "BM_SendRoundPack",
         "BM_SendRoundMemcpy", "memcpy of the same floats into 16 buffers"),
        ("a tree renderer's frame of 10,000 trees, camera turning 3 degrees a frame", "BM_TerrainTreesCameraTurning",
         "BM_TerrainTreesCameraStill", "the same frame with the camera still"),
        ("one detail patch of 256 waving-grass instances built into its mesh", "BM_TerrainDetailPatchBuild",
         "BM_TerrainDetailPlacementLoop", "its placement loop without the mesh writes"),
        ("a legacy-network RPC round trip on loopback (call, relay back, both decoded)", "BM_RPCRoundTrip",
         "BM_RawPacketRoundTrip", "a plain kit packet of the same bytes there and back"),
        ("decoding an 8-parameter RPC by the script method's declared types and running it", "BM_DecodeEightParameterCall",
         "BM_ReadEightFieldsWithThePacker", "reading the same eight fields with the state packer alone"),
        ("reading a 5 MB CSV table (TextBytesReader rows)", "BM_CsvTableRows", "BM_SplitTableBytes",
         "splitting its bytes on line feeds and commas"),
        ("SpringFactor over a one-second step", "BM_SpringFactorSecond", "BM_OnePowf", "one powf"),
        ("wrapping and printing a 10,000-character Chinese paragraph (XUIText WrapLines + PrintQuads)",
         "BM_WrapPrintChinese10K", "BM_FreeTypeAdvances10K", "FreeType's FT_Get_Advance for the same characters"),
        ("a 500-character shrinking label (UILabel::ProcessText)", "BM_ShrinkLabel500", "BM_WrapLabelTextOnce500",
         "one wrap of the same text"),
        ("1,000 running TweenPosition tweens stepped in one frame", "BM_StepThousandTweenPositions",
         "BM_SetThousandPositions", "setting the same 1,000 positions directly"),
        ("opening an XUI popup list of 50 items (UIPopupList::Open, no animation)", "BM_OpenPopupFiftyItems",
         "BM_AddFiftyLabels", "adding the same 50 labels under a panel directly"),
        ("an XUI scroll view's drag frame with wrap content over 1,000 items (move, wrap pass, panel frame)",
         "BM_ScrollDragFrameWrapThousand", "BM_ScrollPanelRefillThousand", "the same move and the panel's refill alone"),
        ("GameClock::TickCountdowns over 1,000 countdowns", "BM_TickThousandCountdowns",
         "BM_PlainLoopOverThousandFloats", "a plain loop over 1,000 floats"),
        ("1,000 running SpringPosition springs stepped in one frame", "BM_StepThousandSpringPositions",
         "BM_SetThousandSpringTargets", "setting the same 1,000 positions directly"),
        ("an XUI event-camera frame with 10 touches over 500 widgets with colliders (input step, UICamera.Update)",
         "BM_EventCameraTenTouches500Widgets", "BM_TenRaycastAll500Colliders",
         "the 10 Physics.RaycastAll calls of the same rays alone"),
        ("GameLib.ShiftWidgetDepth over 1,000 widgets", "BM_ShiftWidgetDepthThousand", "BM_SetDepthThousand",
         "1,000 set_depth calls in C++"),
        ("the sun-aware bloom of a 1136 x 640 frame, ended by glFinish", "BM_SunBloomFrame",
         "BM_FivePlainBlitsOfBloomSizes", "five plain copies into temporaries of its chain's sizes"),
        ("a frame of a 1,000-node effect chain", "BM_ChainFrameThousandNodes", "BM_ThousandDirectTicks",
         "the same 1,000 nodes' tick step called directly"),
        ("MarkupLib.ConvertFull of a chat line", "BM_MarkupLibConvertFullChat", "BM_ConvertToRichTextChat",
         "MarkupText::ConvertToRichText in C++"),
        ("CanvasRenderer.SetVerticesInternal of 1,000 UI vertices", "BM_CanvasSetVerticesInternal",
         "BM_MemcpyCanvasVertices60K", "memcpy of their 60,000 bytes"),
        ("XUI panel frame, 2,000 texture widgets in one draw call, one changing", "BM_PanelFrameOneWidgetChanging",
         "BM_MemcpyPanelVertices", "memcpy of the draw call's 192 KB of vertices"),
        ("XUI panel of 2,000 texture widgets rebuilt in full", "BM_PanelFullRebuild", "BM_MemcpyPanelVertices",
         "a copy of all its vertices"),
        ("UIAtlas::MarkAsChanged broadcast to 2,000 atlas sprites", "BM_AtlasMarkAsChanged", "BM_FindAtlasSprites",
         "finding those sprites alone"),
        ("radial 360 fill of an atlas sprite", "BM_RadialFill", "BM_SimpleFill", "a simple fill of the same sprite"),
        ("1,000 pooled effects spawned, played and stopped (EffectPoolManager::Spawn)",
         "BM_PooledEffectSpawnRecycle1000", "BM_InstantiateDestroy1000",
         "1,000 Instantiate and DestroyImmediate of the same prefab"),
        ("a touch-module frame with 10 fingers over 200 colliders (input step, EventSystem.Update)",
         "BM_TouchModuleFrameTenFingers", "BM_TenPhysicsRaycastAll", "the 10 Physics.RaycastAll calls alone"),
        ("GraphicRaycaster.Raycast over 1,000 graphics of one canvas", "BM_GraphicRaycastThousand",
         "BM_ThousandRectangleContainsScreenPoint", "1,000 RectangleContainsScreenPoint calls"),
        ("rebuilding 1,000 sliced images (marked dirty, rebuilt before drawing)", "BM_RebuildThousandSlicedImages",
         "BM_CopyThousandSlicedImagesVertices", "copying their 36,000 vertices"),
        ("a layout rebuild of a vertical group of 500 labels (LayoutRebuilder, four passes)",
         "BM_LayoutRebuildFiveHundredLabels", "BM_FiveHundredMeasureWidth",
         "500 preferred-width calls of the text generator"),
        ("FillVertices of a 1,000-character text, freshly laid out", "BM_FillVerticesThousandCharacters",
         "BM_PopulateThousandCharacters", "the text generator's populate alone"),
        ("Selectable.NeighbourInDirection among 500 live selectables", "BM_NeighbourInDirectionFiveHundred",
         "BM_ScoreFiveHundredCentres", "scoring the same 500 centres in a plain loop"),
        ("typing 200 characters into an input field, each edit with its display update",
         "BM_TypeTwoHundredCharacters", "BM_PopulateGrowingTextTwoHundred",
         "200 populates of the growing text by the text generator"),
        ("a coasting ScrollRect.LateUpdate over 200 label rows with a vertical bar",
         "BM_CoastingLateUpdateTwoHundredRows", "BM_SetContentPositionOnly",
         "setting the content's anchored position alone"),
        ("compiling a 10 KB rich-text notice, warm pools", "BM_CompileNotice10K", "BM_ReadNoticeReaderOnly",
         "reading it through the markup reader alone"),
        ("laying out one 2,000-unit rich-text word at width 400", "BM_LayoutLongWord", "BM_TwoThousandMeasures",
         "2,000 Measure calls of its prefixes"),
        ("a line of 40 nested unterminated colour blocks, stopped by the step budget", "BM_MarkupPathologicalLine",
         "BM_MarkupPlainLine", "a plain line of the same length"),
        ("a layout event and a repaint of a window of 100 GUILayout labels and buttons", "BM_GUILayoutWindowLaidOut",
         "BM_GUILayoutWindowFixed", "the same controls at fixed rectangles"),
        ("GUI repaint of 50 labels and 50 buttons on llvmpipe, glFinish", "BM_GUIRepaintLabelsButtons",
         "BM_DynamicVBOPrebuiltQuads", "100 dynamic-VBO draws of the same prebuilt quads"),
        ("canvas mesh rebuild of 10,000 quads, gamma", "BM_CanvasRebuildGamma", "BM_MemcpyCanvasVertices",
         "memcpy of the same 2.4 MB"),
        ("canvas mesh rebuild of 10,000 quads, linear", "BM_CanvasRebuildLinear", "BM_MemcpyCanvasVertices",
         "memcpy of the same 2.4 MB"),
        ("BuildLineStrip of 165 points", "BM_BuildLineStrip165", "BM_MemcpyLineStrip165",
         "memcpy of the 330 vertices it writes"),
        ("a frame of 1,000 ActiveStateLinks in chains of 10 (each evaluated, targets switched)",
         "BM_ThousandActiveStateLinksChainsOfTen", "BM_ThousandSetActive", "1,000 GameObject::SetActive calls"),
        ("a click through a UIEventTrigger's list of 8 callbacks", "BM_EventTriggerClick", "BM_RunListSameList",
         "EventDelegate::RunList of the same list"),
        ("one UIScratchSurface::ScratchAt step of five 32 x 32 stamps (ray cast, upload, ratio)",
         "BM_ScratchAtFiveStamps", "BM_MemcpyScratchMask", "memcpy of the 128 x 128 mask's colours"),
        ("UIScratchSurface::MeasureScratchedRatio (reads every texel for 100 samples)", "BM_MeasureScratchedRatio",
         "BM_ReadHundredScratchSamples", "reading the 100 sample texels directly"),
        ("a click from UICamera's notification to a Lua router's handler", "BM_ClickToLuaHandler", "BM_BareLuaPCall",
         "lua_pcall of an empty Lua function"),
        ("UIBetterGrid::Reposition of 1,000 items with culling (layout, measure, cull)",
         "BM_RepositionCulledStripThousand", "BM_LayoutStripThousand", "its layout step alone"),
        ("a frame of UIClipVisibilityNotifier over 500 children in toggle mode", "BM_NotifierToggleFiveHundred",
         "BM_ReadFiveHundredPositions", "reading the 500 world positions"),
        ("rebuilding a 40-run rich-text notice through the UI kit on warm pools (XUIHTML::Refresh)",
         "BM_RebuildFortyRunNotice", "BM_CreateFortyLabels", "creating, filling and destroying 40 labels directly"),
        ("a frame of 200 floating labels (FloatingLabelText::Update)", "BM_FloatingLabelsFrame",
         "BM_SixHundredCurveEvaluations", "the 600 AnimationCurve evaluations it makes"),
        ("a frame of 500 UIWorldFollowers placing HUD widgets (UpdatePlacement)", "BM_FiveHundredFollowersFrame",
         "BM_FiveHundredWorldToViewportPoint", "the 500 WorldToViewportPoint calls they make"),
        ("a MeshCellTimeEffect update writing 100 stamped cells", "BM_CellTimeUpdateHundredStamps",
         "BM_Uv2UploadAlone", "the uv2 upload alone"),
        ("a frame of 1,000 ObjectTween.TravelFollow calls (table form)", "BM_TravelFollowThousandTable",
         "BM_TravelFollowThousandDirect", "the same smoothing steps written directly"),
        ("1,000 running ObjectTween.TravelTo tweens stepped in one frame", "BM_StepThousandTravelTweens",
         "BM_SetThousandTravelPositions", "setting the 1,000 positions directly"),
        ("1,000 ObjectTween.TravelTo launches", "BM_LaunchThousandTweens",
         "BM_AddThousandPlainBehaviours", "adding 1,000 plain script behaviours"),
        ("one update step of 10,000 particles in 8 systems, 1 worker", "BM_ParticleSteps10K/1",
         "BM_MemcpyParticles10K", "memcpy of 84 bytes per particle"),
        ("one update step of 10,000 particles in 8 systems, 4 workers", "BM_ParticleSteps10K/4",
         "BM_MemcpyParticles10K", "memcpy of 84 bytes per particle"),
        ("one motion pass (velocity, force, wind, limit) over 10,000 particles", "BM_ParticleMotionPass10K",
         "BM_MemcpyMotionArrays10K", "memcpy of the 48 bytes per particle it touches"),
        ("quads of 5,333 billboards (one full particle chunk)", "BM_ParticleQuads5333",
         "BM_MemcpyQuads5333", "memcpy of 208 bytes per particle"),
        ("catching up a particle system culled for 100 s (3 s lifetime) in closed form", "BM_CatchUpClosedForm",
         "BM_CatchUpStepped", "stepping the same 3 s window"),
        ("a quality-1 world collision update of 1,000 particles (250 rays, the rest cached)", "BM_RaysAtQualityOne",
         "BM_BatchRaycastAlone", "a batch cast of 1,000 rays alone"),
        ("sorted billboards: neighbour-swap sort of 16,250 legacy particles in reversed order",
         "BM_LegacySortReversed", "BM_StdSortKeysReversed", "std::sort of the same depth keys"),
        ("sorted billboards: neighbour-swap sort of 16,250 legacy particles already in order",
         "BM_LegacySortSorted", "BM_StdSortKeysSorted", "std::sort of the same depth keys")):
    if name in times and base in times:
        row(path, baseline, f"{times[name] / times[base]:.2f}x", "reported", "-")
    else:
        row(path, baseline, "n/a", "reported", failure(name, base))
# The engine's CPU time per frame outside GL: its submitting thread's time minus the bare program's.
if ("BM_CameraDemoFrame", "thread_cpu_us") in counters and ("BM_BareGLDemoFrame", "thread_cpu_us") in counters:
    engine = counters[("BM_CameraDemoFrame", "thread_cpu_us")]
    bare = counters[("BM_BareGLDemoFrame", "thread_cpu_us")]
    row("demo frame: engine CPU per frame outside GL", f"bare program thread {bare:.0f} us",
        f"{engine - bare:.0f} us (engine thread {engine:.0f} us)", "reported", "-")
# The frame's CPU side against a bare replay of its draws, both on the no-op driver, measured
# in one process on one context in alternating blocks: the driver's per-run swings move both
# sides alike, so the pair's own ratio is the row.
paired = ("BM_CameraDemoFrame@noop", "paired_ratio"), ("BM_CameraDemoFrame@noop", "bare_thread_cpu_us")
noop_frame = ("BM_CameraDemoFrame@noop", "thread_cpu_us"), ("BM_BareGLDemoFrame@noop", "thread_cpu_us")
if paired[0] in counters and paired[1] in counters and noop_frame[0] in counters:
    ratio, bare, engine = counters[paired[0]], counters[paired[1]], counters[noop_frame[0]]
    row("demo lit frame, submitting thread's CPU, GALLIUM_NOOP=1",
        f"bare ES 3 program replaying its draws, paired ({bare:.0f} us)", f"{ratio:.2f}x ({engine:.0f} us)",
        "<= 3x", "yes" if ratio <= 3 else "NO")
elif noop_frame[0] in counters and noop_frame[1] in counters:
    engine, bare = counters[noop_frame[0]], counters[noop_frame[1]]
    row("demo lit frame, submitting thread's CPU, GALLIUM_NOOP=1",
        f"bare ES 3 program replaying its draws ({bare:.0f} us)", f"{engine / bare:.2f}x ({engine:.0f} us)",
        "<= 3x", "yes" if engine <= 3 * bare else "NO")
else:
    row("demo lit frame, submitting thread's CPU, GALLIUM_NOOP=1", "bare ES 3 program replaying its draws", "n/a",
        "<= 3x", failure("BM_CameraDemoFrame@noop", "BM_BareGLDemoFrame@noop"))
# Start-up: the player's first present (from starting the process to the end of its first
# present) against the frame replay program's first present of the same first frame (its
# recording made once before: the same programs compiled or loaded from a warm cache, the
# same textures sampled with the same state, targets, uploads (the player's own vertex and index
# bytes), blits and draws on the same driver), the two run in pairs so both see the same load.
# The goal's baseline.
replay = ("BM_PlayerAgainstFrameReplay", "player_first_present_ms"), ("BM_PlayerAgainstFrameReplay", "peer_first_present_ms")
if replay[0] in counters and replay[1] in counters:
    player, peer = counters[replay[0]], counters[replay[1]]
    r = player / peer
    row("movra-player --frames 1: first present", f"frame replay program's first present {peer:.0f} ms (paired)",
        f"{r:.2f}x ({player:.0f} ms)", "<= 2x", "yes" if r <= 2 else "NO")
else:
    row("movra-player --frames 1: first present", "frame replay program's first present (paired)", "n/a", "<= 2x",
        failure("BM_PlayerAgainstFrameReplay"))
# The same first present against a minimal EGL program's (surfaceless display, ES 3.0
# context, an 1136 x 640 clear, one pixel read back): the least a first present costs.
first = ("BM_PlayerAgainstMinimalEgl", "player_first_present_ms"), ("BM_PlayerAgainstMinimalEgl", "egl_first_present_ms")
if first[0] in counters and first[1] in counters:
    player, egl = counters[first[0]], counters[first[1]]
    r = player / egl
    alone = f", {times['BM_PlayerFirstPresent'] / 1e6:.0f} ms run alone" if "BM_PlayerFirstPresent" in times else ""
    row("movra-player --frames 1: first present against a clear", f"minimal EGL program's first present {egl:.0f} ms (paired)",
        f"{r:.2f}x ({player:.0f} ms{alone})", "reported", "-")
else:
    row("movra-player --frames 1: first present against a clear", "minimal EGL program's first present (paired)", "n/a",
        "reported", failure("BM_PlayerAgainstMinimalEgl"))
# The whole process (first present, the run loop's end and the shutdown) against the frame
# replay program's whole process (the goal's baseline), and against the minimal EGL program's.
pair = ("BM_PlayerAgainstFrameReplay", "player_wall_ms"), ("BM_PlayerAgainstFrameReplay", "peer_wall_ms")
cpu = counters.get(("BM_PlayerFirstPresent", "process_cpu_ms"), float("nan"))
if pair[0] in counters and pair[1] in counters:
    player, peer = counters[pair[0]], counters[pair[1]]
    row("movra-player --frames 1: whole process, wall", f"frame replay program {peer:.0f} ms (paired)",
        f"{player / peer:.2f}x ({player:.0f} ms; {cpu:.0f} ms CPU run alone)", "<= 2x",
        "yes" if player <= 2 * peer else "NO")
else:
    row("movra-player --frames 1: whole process, wall", "frame replay program (paired)", "n/a", "<= 2x",
        failure("BM_PlayerAgainstFrameReplay"))
pair = ("BM_PlayerAgainstMinimalEgl", "player_wall_ms"), ("BM_PlayerAgainstMinimalEgl", "egl_wall_ms")
if pair[0] in counters and pair[1] in counters:
    player, egl = counters[pair[0]], counters[pair[1]]
    row("movra-player --frames 1: whole process against a clear, wall", f"minimal EGL program {egl:.0f} ms (paired)",
        f"{player / egl:.2f}x ({player:.0f} ms)", "reported", "-")
else:
    row("movra-player --frames 1: whole process against a clear, wall", "minimal EGL program (paired)", "n/a",
        "reported", failure("BM_PlayerAgainstMinimalEgl"))

cold = ("BM_ColdCachePlayerAgainstMinimalEgl", "player_first_present_ms"), ("BM_ColdCachePlayerAgainstMinimalEgl", "egl_first_present_ms")
if cold[0] in counters and cold[1] in counters:
    player, egl = counters[cold[0]], counters[cold[1]]
    row("movra-player --frames 1: first present with empty caches (a first start)",
        f"minimal EGL program's first present {egl:.0f} ms (paired)", f"{player / egl:.2f}x ({player:.0f} ms)",
        "reported", "-")
else:
    row("movra-player --frames 1: first present with empty caches (a first start)",
        "minimal EGL program's first present (paired)", "n/a", "reported", failure("BM_ColdCachePlayerAgainstMinimalEgl"))

# Memory of scripts/run.sh's run: the player's peak resident size against the frame replay
# program's replaying the same run's recording (the same programs, textures, targets and
# buffers on the same driver), with the minimal EGL program's (the driver with a context and
# one target) and the player's own account of where it went at the end of the run.
memory = lambda figure: counters.get(("BM_PlayerMemory300Frames", figure))
if memory("peak-resident") is not None and memory("peer_peak_resident") is not None and memory("egl_peak_resident") is not None:
    peak, peer, egl = memory("peak-resident"), memory("peer_peak_resident"), memory("egl_peak_resident")
    parts = ", ".join(f"{label} {memory(figure):.0f}" for label, figure in (
        ("driver libraries", "resident-driver-libraries"), ("other files", "resident-other-files"),
        ("anonymous", "resident-anonymous"), ("engine heaps", "engine-heaps-reserved"),
        ("managed", "managed-heap"), ("Lua", "lua"), ("operator new", "new-delete"), ("other malloc", "malloc-other")))
    row("movra-player, 300 demo frames: peak resident (MB)",
        f"frame replay program {peer:.0f} MB (minimal EGL program {egl:.0f} MB)",
        f"{peak / peer:.2f}x ({peak:.0f} MB; at the end: {parts})", "<= 1.3x", "yes" if peak <= 1.3 * peer else "NO")
else:
    row("movra-player, 300 demo frames: peak resident (MB)", "frame replay program", "n/a", "<= 1.3x",
        failure("BM_PlayerMemory300Frames"))

# The animation runtime: muscle-clip evaluation, the estimated quaternion normalisation,
# value-array blending and the local-to-global pose conversion.
for path, name, base, baseline in (
        ("dense muscle-clip evaluation, 200 curves, one frame", "BM_KelvoDenseEvaluate200",
         "BM_MemcpyDenseFrame200", "memcpy of one frame of 200 floats"),
        ("streamed muscle-clip forward play, 200 curves, one frame at 60 Hz", "BM_KelvoStreamedForward200",
         "BM_AnimationCurveEvaluate200", "AnimationCurve::Evaluate of the same 200 curves"),
        ("quaternion Normalize: estimate and two refinements, 1024 quaternions", "BM_KelvoNormalize",
         "BM_InverseSqrtNormalize", "1/std::sqrt"),
        ("ValueArray::Blend of 4 arrays of 300 values (positions, rotations, scales, floats)", "BM_ValueArrayBlend4x300",
         "BM_MemcpyBlendInputs4x300", "memcpy of the 4 inputs' bytes"),
        ("SkeletonPose::LocalToGlobal, 60 nodes", "BM_LocalToGlobal60",
         "BM_GlmMatrixChain60", "the same chain of glm 4x4 matrices"),
        ("humanoid frame of the dancer: retarget, foot and hand goals, look-at, twist", "BM_DancerRetargetIKTwist",
         "BM_DancerLocalToGlobal", "SkeletonPose::LocalToGlobal of the dancer's 18 nodes"),
        ("StateMachine::Evaluate of the dancer's base layer, one 60 Hz step", "BM_StateMachineEvaluateDancerBase",
         "BM_BlendTreeEvaluateDancerLocomotion", "EvaluateBlendTree of its idle/walk blend tree"),
        ("EvaluateController of a walk on the dancer humanoid, one 60 Hz frame", "BM_EvaluateControllerDancerHumanoid",
         "BM_EvaluateControllerDancerGeneric", "the same controller on a generic avatar"),
        ("ClipValuesToValueArray of 192 walk curves (positions, rotations, floats)", "BM_ClipValuesToValueArrayWalk",
         "BM_MemcpyWalkValues", "memcpy of the curve values")):
    if name in times and base in times:
        error = counters.get((name, "max_error"))
        note = f" (largest error {error:.2g})" if error is not None else ""
        row(path, baseline, f"{times[name] / times[base]:.2f}x time{note}", "reported", "-")
    else:
        row(path, baseline, "n/a", "reported", failure(name, base))

# Legacy animation: the fast blend path against the per-curve one, the segment cache.
for path, name, base, baseline in (
        ("legacy Animation frame, 32 playing states on 16 bones (fast path)", "BM_LegacyFrame32States",
         "BM_LegacyFrame33States", "33 states (per-curve path)"),
        ("transform curve through its segment cache, 1,000 times 1/600 s apart", "BM_CachedSegmentSlowTimes",
         "BM_UncachedSegmentSlowTimes", "the same without the cache")):
    if name in times and base in times:
        row(path, baseline, f"{times[name] / times[base]:.2f}x time", "reported", "-")
    else:
        row(path, baseline, "n/a", "reported", failure(name, base))

# The peers: what a user would pick instead, from Debian's packages.
try:
    with open(os.path.join(results, "peers.loadavg")) as f:
        peers_load = "load " + "/".join(line.split()[0] for line in f if line.strip())
except (OSError, IndexError):
    peers_load = "load n/a"
slower(f"GUI repaint, 200 labels + 200 buttons, to the device's draw calls, GALLIUM_NOOP=1 ({peers_load})",
       "BM_GUIRepaint400Controls", "BM_ImGuiFrame400Controls", "Dear ImGui 1.86, NewFrame to ImDrawData", 1.5)
slower(f"GUI repaint, 200 labels + 200 buttons, drawn and finished on llvmpipe, wall ({peers_load})",
       "BM_GUIRepaint400ControlsFinished", "BM_ImGuiFrame400ControlsDrawnES3",
       "Dear ImGui 1.86 frame drawn by a plain ES 3 renderer, glFinish", 1.3)
slower("2,000-character paragraph wrapped at 400 px into glyph quads", "BM_LayoutParagraph2000",
       "BM_HarfBuzzParagraph2000", "HarfBuzz 6 shaping + FreeType advances + a greedy break", 1)
slower("audio kit: one 1024-frame block of 100 resampled channels mixed", "BM_MixBlockHundredResampledChannels",
       "BM_BlockRealTime", "the block's length in real time at 44.1 kHz", 0.25)
slower("audio kit: 32 voices mixed into a 1024-frame block of 48 kHz stereo", "BM_MixThirtyTwoVoices48kStereo",
       "BM_PlainLinearThirtyTwoVoices48kStereo", "a plain float loop resampling the same voices linearly", 1.5)
slower("audio kit: 10 s of Ogg Vorbis decoded into a sound", "BM_KitDecodeOgg10s", "BM_OvReadFloatOgg10s",
       "ov_read_float alone over the same bytes", 1.3)
slower("audio sources: the frame update of 100 playing 3D sources (mix excluded)", "BM_SourceUpdatesHundred3D",
       "BM_BareChannelsHundred3D", "the same 3D attributes set on 100 bare kit channels", 10)
slower("audio: a 1024 x 2 block through a script filter", "BM_ScriptFilterBlock1024x2", "BM_NativeUnitCopy1024x2",
       "a native custom unit copying the block", 10)
slower("particles: a frame of 10,000 under gravity with colour and size over lifetime (step and render data)",
       "BM_ParticleLifetimeLooks10K", "BM_PlainLifetimeLooks10K",
       "a plain structure-of-arrays loop doing the same arithmetic", 2)

header = ("path", "baseline", "ratio", "target", "met?")
widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
print(line(header))
print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
for r in rows:
    print(line(r))
EOF
# Whether every program ran to its end.
[[ ! -s "$results/failed.tsv" ]]
