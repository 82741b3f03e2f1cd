/*
 * Decides whether a task may be taken, whether it can be finished and when its counting periods
 * end. The Check functions test premises held in the template's raw fields, mostly read by byte
 * offset, against the player's state behind TaskInterface. They share a convention: 0 passes, -1
 * means there is no interface, and another number is the reason for refusal; a pId parameter
 * receives the id behind it. The calendar helpers at the top serve the period, time span and
 * nation choice tests, and TaskFinishTest at the end reuses several of the checks.
 */
#include "QuarnEngine/Quarn/Task/TaskTempl_Inl.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "QuarnEngine/Quarn/Task/TaskTempl.h"
#include "QuarnEngine/Quarn/Task/TaskTemplStore.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"

// ---------------------------------------------------------------------------------------
// Calendar rules

TaskLocalTime LocalTimeOf(TaskInterface* pTask, uint32_t t)
{
    // The bias is in minutes and is subtracted, so a bias of -480 adds 28800 seconds. gmtime_r
    // then splits the shifted value, which keeps the machine's own zone out of the result.
    // Weekdays run from 1 to 7 with Sunday as 7.
    int64_t local = static_cast<int64_t>(t) - (pTask ? static_cast<int64_t>(pTask->GetTimeZoneBias()) * 60 : 0);
    if (local < 0)
        local = 0;
    time_t tt = static_cast<time_t>(local);
    struct tm g;
    gmtime_r(&tt, &g);
    return TaskLocalTime{g.tm_year + 1900, g.tm_mon + 1, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec,
                         g.tm_wday == 0 ? 7 : g.tm_wday};
}

// Works in the machine's local zone, without the bias LocalTimeOf applies. The special answers
// differ: 9999 without an interface, 0 without a template or for an unknown kind, and the largest
// 32-bit value for kind 0, which has no end.
uint32_t NextPeriodEnd(const ATaskTempl* pTempl, TaskInterface* pTask, uint32_t t)
{
    if (!pTask)
        return 9999;
    if (!pTempl)
        return 0;
    time_t tt = static_cast<time_t>(t);
    struct tm lt;
    localtime_r(&tt, &lt);
    int64_t hour = pTempl->I32(TF_PERIOD_HOUR), minute = pTempl->I32(TF_PERIOD_MINUTE);
    int64_t wday = lt.tm_wday == 0 ? 7 : lt.tm_wday;
    int64_t tv = static_cast<int64_t>(t);
    switch (pTempl->U32(TF_PERIOD_KIND))
    {
    case 0:
        return 0xFFFFFFFFu;
    case 1:
    {
        // Moves t to the set time on the same day and adds a day if that isn't in the future. At
        // 14:20:10 with an end at 05:00, b is t - 33610, so the answer is t + 52790.
        int64_t b = tv + (hour - lt.tm_hour) * 3600 + (minute - lt.tm_min) * 60 - lt.tm_sec;
        return static_cast<uint32_t>(tv < b ? b : b + 86400);
    }
    case 2:
    case 5:
    {
        // The same with a weekday. On Wednesday 12:00 with Monday 05:00 set, b lies two days and
        // seven hours back; adding 604800 gives the coming Monday, four days and 17 hours ahead.
        int64_t b = tv + (hour - lt.tm_hour) * 3600 + (minute - lt.tm_min) * 60 - lt.tm_sec +
                    (pTempl->I32(TF_PERIOD_WEEKDAY) - wday) * 86400;
        return static_cast<uint32_t>(tv < b ? b : b + 604800);
    }
    case 3:
    {
        struct tm m = lt;
        m.tm_mday = pTempl->I32(TF_PERIOD_DAY);
        m.tm_hour = static_cast<int>(hour);
        m.tm_min = static_cast<int>(minute);
        m.tm_sec = 0;
        m.tm_isdst = -1;
        // mktime rewrites the struct it's given: day 31 in April becomes 1 May. Trying it on a
        // copy leaves m in April, so the month step below lands in May and not in June.
        struct tm probe = m;
        int64_t when = static_cast<int64_t>(mktime(&probe));
        if (when < tv)
        {
            m.tm_mon += 1;
            if (m.tm_mon > 11)
            {
                m.tm_mon = 0;
                m.tm_year += 1;
            }
            m.tm_isdst = -1;
            when = static_cast<int64_t>(mktime(&m));
        }
        return static_cast<uint32_t>(when);
    }
    case 6:
    {
        int64_t b = tv + (minute - lt.tm_min) * 60 - lt.tm_sec;
        return static_cast<uint32_t>(tv < b ? b : b + 3600);
    }
    default:
        return 0;
    }
}

// Without an interface there is no current time to compare with, so the slot counts as expired and
// GetStorageDayFinished reports 0.
bool IsStorageExpired(TaskInterface* pTask, const TaskStorageSlot& slot)
{
    return !slot.valid || !pTask || pTask->GetCurTime() >= slot.refreshTime;
}

uint32_t GetStorageDayFinished(TaskInterface* pTask, const TaskStorageSlot& slot)
{
    return IsStorageExpired(pTask, slot) ? 0 : slot.finishedOneDay;
}

namespace
{
int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return (month >= 1 && month <= 12) ? kDays[month - 1] : 31;
}

// Compares (a, then b) with (c, then d) lexicographically.
int Cmp2(int a, int b, int c, int d)
{
    if (a != c)
        return a < c ? -1 : 1;
    return b < d ? -1 : (b > d ? 1 : 0);
}

// The start minute is inside the span and the end minute outside. Times matter only on the first
// and last day; days between are open throughout. dayStart must not lie after dayEnd, or nothing
// matches.
bool OpenInCycle(int dayNow, int hmNow, int dayStart, int hmStart, int dayEnd, int hmEnd)
{
    if (dayNow < dayStart || dayNow > dayEnd)
        return false;
    if (dayNow == dayStart && hmNow < hmStart)
        return false;
    if (dayNow == dayEnd && hmNow >= hmEnd)
        return false;
    return true;
}
} // namespace

// s and e hold six 4-byte values each: year, month, day, hour, minute, weekday. kind picks which
// of them count: 0 the full date, 1 the day of the month, 2 the weekday, 3 the time of day.
// Another kind is closed.
bool TimeSpanOpen(const unsigned char* s, const unsigned char* e, const TaskLocalTime& now, int kind)
{
    int sY = TaskI32(s, 0), sMo = TaskI32(s, 4), sD = TaskI32(s, 8), sH = TaskI32(s, 12), sMi = TaskI32(s, 16),
        sW = TaskI32(s, 20);
    int eY = TaskI32(e, 0), eMo = TaskI32(e, 4), eD = TaskI32(e, 8), eH = TaskI32(e, 12), eMi = TaskI32(e, 16),
        eW = TaskI32(e, 20);
    int hmNow = now.hour * 60 + now.minute, hmS = sH * 60 + sMi, hmE = eH * 60 + eMi;
    switch (kind)
    {
    case 0:
    {
        // Field by field, so a field beyond its calendar range never carries into the next one.
        const int vNow[] = {now.year, now.month, now.day, now.hour, now.minute};
        const int vS[] = {sY, sMo, sD, sH, sMi};
        const int vE[] = {eY, eMo, eD, eH, eMi};
        return !std::lexicographical_compare(vNow, vNow + 5, vS, vS + 5) &&
               std::lexicographical_compare(vNow, vNow + 5, vE, vE + 5);
    }
    case 3:
        return Cmp2(sH, sMi, now.hour, now.minute) <= 0 && Cmp2(now.hour, now.minute, eH, eMi) < 0;
    case 2:
        return OpenInCycle(now.weekday, hmNow, sW, hmS, eW, hmE);
    case 1:
    {
        int last = DaysInMonth(now.year, now.month);
        int dS = sD, dE = eD;
        // Days beyond the month's end are pulled in on its last day. For a span from day 30 to day
        // 31, on 28 February of a common year both become 28, so the span opens that day within
        // its hours.
        if (now.day == last)
        {
            if (dS > last)
                dS = now.day;
            if (dE > last)
                dE = now.day;
        }
        return OpenInCycle(now.day, hmNow, dS, hmS, dE, hmE);
    }
    default:
        return false;
    }
}

// Weeks run from Monday to Sunday. Less than seven days apart, two times share a week when the
// later one also has the later weekday: Monday then Wednesday does, Saturday then Monday doesn't.
bool SameWeek(TaskInterface* pTask, uint32_t a, uint32_t b)
{
    int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
    if (d < 0)
        d = -d;
    if (d >= 604800)
        return false;
    int wa = LocalTimeOf(pTask, a).weekday, wb = LocalTimeOf(pTask, b).weekday;
    // Equal weekdays less than a week apart are either the same day or nearly seven days apart,
    // like Monday evening and the next Monday morning. The distance tells them apart.
    if (wa == wb)
        return d < 86401;
    return (a < b) == (wa < wb);
}

// Tells whether n more deliveries fit under the template's limit, where 0 means unlimited. A
// record's count applies only until its periodEnd; after that used is 0, though the stored count
// isn't cleared here.
bool DeliverCountTest(const ATaskTempl* t, TaskInterface* p, uint32_t n)
{
    if (!t || !p || !p->GetData())
        return false;
    int64_t limit = t->U32(TF_DELIVER_LIMIT);
    if (limit == 0)
        return true;
    TaskData& d = *p->GetData();
    const TaskCountRecord* rec = FindTaskRecord(d, t->GetID());
    // A first delivery needs a new record, so a full record list refuses it even when the limit
    // has room.
    if (!rec)
        return !(limit < n || d.recordCount >= kTaskMaxRecords);
    uint32_t now = p->GetCurTime();
    switch (t->U32(TF_PERIOD_KIND))
    {
    case 1:
    {
        int allowance = 0;
        if (p->GetVIPLevelValue(static_cast<int>(t->GetID()), &allowance))
            limit += allowance;
        break;
    }
    case 6:
        if (now >= rec->periodEnd)
            return true;
        break;
    case 5:
        // The limit builds up day by day. With three days and some hours left the factor is 7 - 3
        // = 4, so a limit of 2 allows 8 so far; in the last 24 hours the factor is 7.
        if (rec->periodEnd > now)
            limit *= 7 - ((rec->periodEnd - now) / 86400) % 7;
        break;
    default:
        break;
    }
    int64_t used = now < rec->periodEnd ? rec->count : 0;
    return !(limit < int64_t(n) + used);
}

// Gives the earliest accept time; time itself comes back when nothing holds the task up. 0 stands
// for no computed time, for example when the record list is full or the task was already taken
// this week or month.
uint32_t NextAcceptTime(const ATaskTempl* t, TaskInterface* p, uint32_t time, const TaskCountRecord* rec)
{
    uint32_t kind = t->U32(TF_ACCEPT_PERIOD);
    if (!rec)
        return (p && p->GetData() && p->GetData()->recordCount >= kTaskMaxRecords) ? 0 : time;
    if (kind == 0 || rec->lastAccept == 0)
        return time;
    switch (kind)
    {
    case 4:
        return std::max<uint32_t>(time, rec->lastAccept + t->U32(TF_ACCEPT_INTERVAL));
    case 1:
    {
        TaskLocalTime a = LocalTimeOf(p, time), b = LocalTimeOf(p, rec->lastAccept);
        // Already taken today, so the answer is the next local midnight: at 22:30:00 that is 86400
        // - 81000 = 5400 seconds later.
        if (a.year == b.year && a.month == b.month && a.day == b.day)
            return time + static_cast<uint32_t>(86400 - (a.hour * 3600 + a.minute * 60 + a.second));
        return time;
    }
    case 2:
        return SameWeek(p, time, rec->lastAccept) ? 0 : time;
    case 3:
    {
        TaskLocalTime a = LocalTimeOf(p, time), b = LocalTimeOf(p, rec->lastAccept);
        return (a.year == b.year && a.month == b.month) ? 0 : time;
    }
    default:
        return 0;
    }
}

int TaskLevel(const ATaskTempl* t, TaskInterface* p)
{
    // Without the flag the level comes from the root template, so the subtasks of one tree share
    // it.
    if (t->Flag(TF_LEVEL_FROM_PLAYER))
        return p ? p->GetPlayerLevel() : 0;
    return t->GetRoot()->I32(TF_ROOT_LEVEL);
}

// The price falls as the wait runs down and is charged per started minute: with 61 seconds left,
// (61 + 59) / 60 gives 2 units. Without an entry no time has elapsed and the full wait is charged.
// The outputs are written only when the result is true.
bool FinishOnIdleCost(const ATaskTempl* t, const ActiveTaskEntry* e, uint32_t now, uint32_t* pRemain, uint32_t* pCost)
{
    if (!t || !t->Flag(TF_FINISH_ON_IDLE))
        return false;
    int64_t elapsed = e ? int64_t(now) - int64_t(e->deliverTime) : 0;
    int64_t remain = std::max<int64_t>(0, int64_t(t->U32(TF_IDLE_TIME)) - elapsed);
    if (pRemain)
        *pRemain = static_cast<uint32_t>(remain);
    if (pCost)
        *pCost = static_cast<uint32_t>((remain + 59) / 60 * t->U32(TF_IDLE_COST));
    return true;
}

// Runs CanDeliverTask with parts of the check mask switched off, so a task can be shown before the
// player meets all its premises. Many mask entries come from template bytes, which lets each task
// decide what hides it.
bool IsVisibleTask(const ATaskTempl* t, TaskInterface* p)
{
    if (!t || !p)
        return false;
    TaskCheckMask m = TaskCheckMask::Full();
    m.on[1] = m.on[17] = m.on[21] = m.on[23] = 0;
    m.on[2] = !t->Flag(128);
    m.on[4] = t->U8(817);
    m.on[5] = t->U8(1350);
    m.on[6] = t->U8(795);
    static const size_t k8to16[] = {1611, 975, 1316, 2317, 1339, 1340, 841, 1914, 1938};
    for (int i = 0; i < 9; i++)
        m.on[8 + i] = t->U8(k8to16[i]);
    m.on[18] = t->U8(771);
    m.on[19] = t->U8(1874);
    m.on[20] = t->U8(1876);
    int level = p->GetPlayerLevel();
    if (level < t->I32(TF_MIN_LEVEL))
    {
        // Below the minimum level, flag 780 hides the task; without it mask entry 7 is switched
        // off and the task can still show. Above a non-zero maximum it's hidden either way.
        if (t->Flag(780))
            return false;
        m.on[7] = 0;
    }
    else
    {
        if (t->U32(TF_MAX_LEVEL) && level > t->I32(TF_MAX_LEVEL))
            return false;
        m.on[7] = t->U8(780);
    }
    return CanDeliverTask(t, p, p->GetData(), p->GetCurTime(), m, nullptr, nullptr) == 0;
}

uint32_t TaskScoreSum(const ATaskTempl* t, TaskInterface* p, const ActiveTaskEntry* e)
{
    if (!e || !t)
        return 0;
    // The award is the success or the failure one, by the entry's outcome. Only kind 1 adds up
    // amounts; other kinds count as 1.
    uint32_t kind = t->U32(e->IsSuccess() ? TF_SUCCESS_AWARD_KIND : TF_FAILURE_AWARD_KIND);
    if (kind != 1)
        return 1;
    uint32_t sum = 0;
    if (t->GetMethod() == 1)
    {
        if (t->GetType() == 8)
            return e->P16(20);
        for (uint32_t i = 0; i < t->TargetCount(); i++)
        {
            const unsigned char* tg = t->Target(i);
            // A target without an item id, or with its first byte set, is counted by the 16-bit
            // progress word at 2 * i; the others count what the player holds. The max keeps a
            // negative answer from becoming a huge unsigned sum.
            if (tg[0] || !TaskU32(tg, 37))
                sum += e->P16(2 * i);
            else
                sum += static_cast<uint32_t>(std::max(0, p->GetCanTakeAwayItemCount(TaskU32(tg, 37))));
        }
    }
    else if (t->GetMethod() == 2)
    {
        if (t->GetType() == 8)
            return e->P16(18);
        for (uint32_t i = 0; i < t->FinishItemCount(); i++)
            sum += static_cast<uint32_t>(std::max(0, p->GetCanTakeAwayItemCount(TaskU32(t->FinishItem(i), 0))));
    }
    return sum;
}

#define TASK_ROT(x, k) (((x) << (k)) | ((x) >> (32 - (k))))

// This is the lookup3 word hash; length counts 32-bit words, not bytes. CheckNationChoice draws
// from it, so changing a rotation would pick other nations for the same key.
uint32_t TaskHashWord(const uint32_t* k, size_t length, uint32_t initval)
{
    uint32_t a, b, c;
    a = b = c = 0xdeadbeefu + (static_cast<uint32_t>(length) << 2) + initval;
    while (length > 3)
    {
        a += k[0];
        b += k[1];
        c += k[2];
        a -= c; a ^= TASK_ROT(c, 4); c += b;
        b -= a; b ^= TASK_ROT(a, 6); a += c;
        c -= b; c ^= TASK_ROT(b, 8); b += a;
        a -= c; a ^= TASK_ROT(c, 16); c += b;
        b -= a; b ^= TASK_ROT(a, 19); a += c;
        c -= b; c ^= TASK_ROT(b, 4); b += a;
        length -= 3;
        k += 3;
    }
    if (length == 0)
        return c;
    // One to three words are left here, since the loop stops at three; only an empty key took the
    // return above.
    if (length == 3)
        c += k[2];
    if (length >= 2)
        b += k[1];
    a += k[0];
    c ^= b; c -= TASK_ROT(b, 14);
    a ^= c; a -= TASK_ROT(c, 11);
    b ^= a; b -= TASK_ROT(a, 25);
    c ^= b; c -= TASK_ROT(b, 16);
    a ^= c; a -= TASK_ROT(c, 4);
    b ^= a; b -= TASK_ROT(a, 14);
    c ^= b; c -= TASK_ROT(b, 24);
    return c;
}

// ---------------------------------------------------------------------------------------
// Premises

namespace
{
// Zero on either side means no bound: 5 lies within 3 to 0 and within 0 to 0, but not within 6 to
// 0.
bool InRange(int64_t v, int64_t lo, int64_t hi)
{
    return (lo == 0 || v >= lo) && (hi == 0 || v <= hi);
}
} // namespace

// Hidden and visible tasks draw on separate slot budgets. A task needs as many slots as its depth,
// plus one for type 7: depth 2 and type 7 need three free slots. The quota applies only to visible
// tasks and is tested before their slots.
int CheckCapacity(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    const TaskData& d = *p->GetData();
    int type7 = t->GetType() == 7 ? 1 : 0, depth = t->m_uDepth;
    if (t->IsHidden())
        return type7 + d.hiddenSlots + depth > kTaskHiddenLimit ? 4 : 0;
    if (t->Flag(TF_QUOTA) && type7 + d.quotaCount >= kTaskQuotaLimit)
        return 5;
    return type7 + d.visibleSlots + depth > kTaskVisibleLimit ? 4 : 0;
}

// State 0 is an earlier success and 1 an earlier failure, each lifted by its own flag; with both
// flags the list isn't consulted. Otherwise a task not in the list still needs a free place there,
// so a full list refuses it with the same code.
int CheckRepeat(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (t->Flag(TF_REPEAT_AFTER_SUCCESS) && t->Flag(TF_REPEAT_AFTER_FAILURE))
        return 0;
    const TaskFinishedList& f = p->GetData()->finished;
    int state = QueryFinished(f, t->GetID());
    if (state == 0)
        return t->Flag(TF_REPEAT_AFTER_SUCCESS) ? 0 : 6;
    if (state == 1)
        return t->Flag(TF_REPEAT_AFTER_FAILURE) ? 0 : 6;
    return f.count >= kTaskFinishedBits ? 6 : 0;
}

int CheckLevel(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    int level = p->GetPlayerLevel();
    if (level < t->I32(TF_MIN_LEVEL))
        return 7;
    if (t->U32(TF_MAX_LEVEL) && level > t->I32(TF_MAX_LEVEL))
        return 8;
    return 0;
}

// Flag 793 turns the demand for all items into one for any of them; flag 794 counts items held,
// where otherwise only those that can be taken away count. The storage value acts as one more
// item, needed in both modes, of which a single piece is enough.
int CheckItems(const ATaskTempl* t, TaskInterface* p, uint32_t* pId)
{
    if (!p)
        return -1;
    uint32_t n = t->U32(TF_REQ_ITEM_COUNT);
    bool any = t->Flag(793), held = t->Flag(794);
    bool anyMet = false;
    for (uint32_t i = 0; i < n; i++)
    {
        uint32_t tid = TaskU32(t->RequiredItem(i), 0), need = TaskU32(t->RequiredItem(i), 4);
        int have = held ? p->GetItemCount(tid) : p->GetCanTakeAwayItemCount(tid);
        // The sign is tested first, because a negative count cast to unsigned would look like a
        // huge supply.
        bool ok = have >= 0 && static_cast<uint32_t>(have) >= need;
        if (ok)
            anyMet = true;
        else if (!any)
        {
            if (pId)
                *pId = tid;
            return 9;
        }
    }
    if (any && n && !anyMet)
    {
        if (pId)
            *pId = TaskU32(t->RequiredItem(0), 0);
        return 9;
    }
    if (t->m_ulStorageValue && p->GetCanTakeAwayItemCount(t->m_ulStorageValue) == 0)
    {
        if (pId)
            *pId = t->m_ulStorageValue;
        return 9;
    }
    return 0;
}

// Three lists of 24-byte ranges are tested in turn, each with its own source of values. Mode 0
// needs the value between two bounds, both included; mode 1 needs the minimum at offset 16, where
// 0 asks for nothing. Other modes pass.
int CheckReputation(const ATaskTempl* t, TaskInterface* p, uint32_t* pId)
{
    if (!p)
        return -1;
    for (int list = 0; list < 3; list++)
    {
        uint32_t n = t->U32(TF_REPU_COUNT + 4 * list);
        for (uint32_t i = 0; i < n; i++)
        {
            const unsigned char* r = t->m_Ranges[list].data() + size_t(i) * 24;
            int id = TaskI32(r, 0), mode = TaskI32(r, 4);
            int v = list == 0 ? p->GetReputation(id) : list == 1 ? p->GetCorpsReputation(id) : p->GetThirdReputation(id);
            bool ok = true;
            if (mode == 0)
                ok = TaskI32(r, 8) <= v && v <= TaskI32(r, 12);
            else if (mode == 1 && TaskI32(r, 16))
                ok = v >= TaskI32(r, 16);
            if (!ok)
            {
                if (pId)
                    *pId = static_cast<uint32_t>(id);
                return 10;
            }
        }
    }
    return 0;
}

int CheckFaction(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (t->Flag(1330) && !p->IsInFaction())
        return 11;
    // The word at 1331 picks the faction type: 0 asks for nothing, -1 for no faction, -2 for a
    // faction of negative type, and another value for the type one below it, so 3 matches type 2.
    int32_t w = t->I32(1331);
    if (w == -1 && p->IsInFaction())
        return 11;
    if (w == -2 && !(p->IsInFaction() && p->GetFactionType() < 0))
        return 11;
    if (w != 0 && w != -1 && w != -2 && !(p->IsInFaction() && p->GetFactionType() + 1 == w))
        return 11;
    if (t->U32(1335) && !(p->IsInFaction() && p->GetFactionLev() >= t->I32(1335)))
        return 11;
    if (t->Flag(1341) && p->GetFactionRole() != 1)
        return 11;
    return 0;
}

int CheckGender(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t g = t->U32(TF_GENDER);
    if (g == 1 && (p->GetPlayerGender() % 2) == 0)
        return 12;
    if (g == 2 && p->GetPlayerGender() == 1)
        return 12;
    return 0;
}

// Up to 32 occupations sit at 1355, their minimum levels at 1483 and their maximum levels at 1547,
// where 0 is open. The first entry with the player's occupation decides alone, so a later one for
// the same occupation has no effect. An empty list admits everyone.
int CheckOccupation(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t n = std::min<uint32_t>(t->U32(1351), 32);
    if (n == 0)
        return 0;
    int occ = p->GetPlayerOccupation();
    for (uint32_t i = 0; i < n; i++)
    {
        if (t->I32(1355 + 4 * i) != occ)
            continue;
        int lev = p->GetPlayerOccupationLev();
        if (lev < t->U16(1483 + 2 * i))
            return 13;
        if (t->U16(1547 + 2 * i) && lev > t->U16(1547 + 2 * i))
            return 13;
        return 0;
    }
    return 13;
}

int CheckPrerequisites(const ATaskTempl* t, TaskInterface* p, uint32_t* pId)
{
    if (!p)
        return -1;
    uint32_t n = std::min<uint32_t>(t->U32(842), 32);
    const TaskFinishedList& f = p->GetData()->finished;
    // Flag 974 asks for one success from the list; without it each listed task must have
    // succeeded. In the first mode an empty list refuses with pId 0, in the second it passes.
    if (t->Flag(974))
    {
        for (uint32_t i = 0; i < n; i++)
            if (QueryFinished(f, t->U32(846 + 4 * i)) == 0)
                return 0;
        if (pId)
            *pId = n ? t->U32(846) : 0;
        return 15;
    }
    for (uint32_t i = 0; i < n; i++)
        if (QueryFinished(f, t->U32(846 + 4 * i)) != 0)
        {
            if (pId)
                *pId = t->U32(846 + 4 * i);
            return 15;
        }
    return 0;
}

// The linked task has to be active right now, marked successful but not yet finished. pId is set
// ahead so that both refusals carry the linked id, and is cleared on success.
int CheckLinkedTask(const ATaskTempl* t, TaskInterface* p, uint32_t* pId)
{
    if (!p)
        return -1;
    uint32_t linked = t->U32(1877);
    if (!linked)
        return 0;
    const ActiveTaskEntry* e = p->GetData()->FindEntry(linked);
    if (pId)
        *pId = linked;
    if (!e)
        return 15;
    if (e->IsFinished() || !e->IsSuccess())
        return 85;
    if (pId)
        *pId = 0;
    return 0;
}

int CheckMoney(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t need = t->U32(813);
    if (!need)
        return 0;
    int64_t money = t->Flag(820) ? p->GetCanTakeAwayTradeMoney() : p->GetTotalGoldNum();
    return money >= int64_t(need) ? 0 : 17;
}

namespace
{
// Works in two rounds on 34-byte conditions. Each team member has to fit at least one condition;
// then the number of members that fitted each condition must lie in its range. A member who fits
// several is counted in each, so the counts can exceed the team size.
int CheckKillConditions(const ATaskTempl* t, TaskInterface* p)
{
    uint32_t nCond = static_cast<uint32_t>(t->m_KillConds.size() / 34);
    if (nCond == 0)
        return 0;
    std::vector<uint32_t> counts(nCond, 0);
    int members = p->GetTeamMemberCount();
    TaskPosition me;
    int mySceneId = 0, mySceneInstance = 0;
    bool needPos = t->Flag(2303);
    if (needPos)
        p->GetPos(me, mySceneId, mySceneInstance);
    for (int m = 0; m < members; m++)
    {
        TaskTeamMemberInfo info;
        p->GetTeamMemberInfo(m, info);
        if (needPos)
        {
            float dx = info.x - me.x, dy = info.y - me.y, dz = info.z - me.z;
            if (info.scene != mySceneId || dx * dx + dy * dy + dz * dz > t->F32(2304))
                return 26;
        }
        bool matched = false;
        for (uint32_t c = 0; c < nCond; c++)
        {
            const unsigned char* k = t->m_KillConds.data() + size_t(c) * 34;
            if (!InRange(info.level, TaskI32(k, 0), TaskI32(k, 4)))
                continue;
            int kind = TaskI32(k, 12);
            if (kind != -1 && kind != info.kind)
                continue;
            int mode = TaskI32(k, 16);
            if ((mode == 1 && !info.flag) || (mode == 2 && info.flag))
                continue;
            if (k[20] && !info.sameTeam)
                continue;
            counts[c]++;
            matched = true;
        }
        if (!matched)
            return 20;
    }
    for (uint32_t c = 0; c < nCond; c++)
    {
        const unsigned char* k = t->m_KillConds.data() + size_t(c) * 34;
        if (!InRange(counts[c], TaskU32(k, 22), TaskU32(k, 26)))
            return 20;
    }
    return 0;
}
} // namespace

int CheckParty(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    // Party rules apply only when both flags are set. The leader and team size tests come first,
    // so member data is read only for a team of fitting size.
    if (!(t->Flag(TF_HAS_KILL_COND) && t->Flag(2278)))
        return 0;
    if (!p->IsTeamLeader())
        return 19;
    int size = p->GetTeamMemberCount();
    if (!InRange(size, t->U32(2279), t->U32(2283)))
        return 77;
    return CheckKillConditions(t, p);
}

int CheckCouple(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (t->Flag(TF_TEAM_TASK))
    {
        // The two members of the team, not yet married, of different genders.
        bool ok = !p->HasSpouse() && p->IsInTeam() && p->GetTeamMemberCount() == 2;
        if (ok)
        {
            TaskTeamMemberInfo a, b;
            p->GetTeamMemberInfo(0, a);
            p->GetTeamMemberInfo(1, b);
            ok = a.kind != b.kind;
        }
        if (!ok)
            return 20;
    }
    if (t->U8(368) == 1 && !p->HasSpouse())
        return 1;
    if (t->U8(368) == 2 && p->HasSpouse())
        return 1;
    return 0;
}

// One open span is enough, and no spans means no limit. The loop also stops at the end of
// m_TimeStart, where a span takes 24 bytes, so a count larger than the stored starts isn't
// followed.
int CheckTimeSpans(const ATaskTempl* t, TaskInterface* p, uint32_t now)
{
    if (!p)
        return -1;
    uint32_t n = std::min<uint32_t>(t->U32(TF_TIME_SPAN_COUNT), kTaskMaxTimeSpans);
    if (n == 0)
        return 0;
    TaskLocalTime lt = LocalTimeOf(p, now);
    for (uint32_t i = 0; i < n && size_t(i + 1) * 24 <= t->m_TimeStart.size(); i++)
        if (TimeSpanOpen(&t->m_TimeStart[i * 24], &t->m_TimeEnd[i * 24], lt, t->U8(TF_TIME_SPAN_KIND + i)))
            return 0;
    return 21;
}

namespace
{
bool InBox(const ATaskTempl* t, size_t minOff, size_t maxOff, const TaskPosition& pos)
{
    float v[3] = {pos.x, pos.y, pos.z};
    for (int i = 0; i < 3; i++)
        if (!(t->F32(minOff + 4 * i) <= v[i] && v[i] <= t->F32(maxOff + 4 * i)))
            return false;
    return true;
}
} // namespace

int CheckArea(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (!t->Flag(146))
        return 0;
    TaskPosition pos;
    int sceneId = 0, sceneInstance = 0;
    p->GetPos(pos, sceneId, sceneInstance);
    if (sceneInstance != t->I32(147) || sceneId != t->I32(151) || !InBox(t, 155, 167, pos))
        return 24;
    return 0;
}

// Counts the given items per pack, not their amounts: two items for pack 3 and one for pack 0 give
// counts[3] = 2 and counts[0] = 1. Pack numbers outside 0 to 15 aren't counted. A missing task
// permission refuses with the same code.
int CheckDeliverSpace(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    int counts[16] = {};
    uint32_t n = t->U32(TF_GIVEN_ITEM_COUNT);
    for (uint32_t i = 0; i < n; i++)
    {
        int pack = p->GetItemPackByItemID(TaskU32(t->GivenItem(i), 0));
        if (pack >= 0 && pack < 16)
            counts[pack]++;
    }
    return (p->HasTaskPermission(t->GetID()) && p->CanDeliverItem(counts)) ? 0 : 27;
}

// Asks two things about one buff id: a minimum through query 28, skipped unless it's above 0, and
// a second query that must not answer 0. Its range applies once either bound is set, so bounds 0
// and 5 accept 1 to 5 in effect.
int CheckBuff(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (!t->Flag(1893))
        return 0;
    uint32_t id = t->U32(1894);
    if (t->I32(1898) > 0 && p->GetPremiseQuery(28, id, 0) < t->I32(1898))
        return 28;
    int v = p->GetPremiseQuery(kQuery28Second, id, 0);
    if (v == 0)
        return 28;
    if ((t->U32(1906) || t->U32(1910)) && !(v >= t->I32(1906) && v <= t->I32(1910)))
        return 28;
    return 0;
}

int CheckHejiu(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->U32(277) && p->GetHejiuStateTid() != 0) ? 29 : 0;
}

// This range has no switch: with both bounds 0, only an answer of 0 passes.
int CheckQuery30(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    int v = p->GetPremiseQuery(30, 0, 0);
    return (v >= t->I32(1920) && v <= t->I32(1924)) ? 0 : 30;
}

int CheckQuery31(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->Flag(1928) && !p->GetPremiseQuery(31, 0, 0)) ? 31 : 0;
}

int CheckQuery33(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    const auto& l = t->m_U16Lists[0];
    if (l.empty())
        return 0;
    for (uint16_t id : l)
        if (p->GetPremiseQuery(33, id, 0))
            return 0;
    return 33;
}

int CheckQuery35To39(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (t->Flag(2318) && !p->GetPremiseQuery(35, 0, 0))
        return 35;
    if (t->Flag(2319) || t->Flag(TF_FACTION_ROLE))
    {
        int role = p->GetFactionRole();
        if (role < 2 || role > 5)
            return 36;
    }
    // Each 20-byte record holds an id, the bounds for query 37 and the bounds for query 38, all
    // included in their ranges.
    uint32_t n = static_cast<uint32_t>(t->m_Ranges20.size() / 20);
    for (uint32_t i = 0; i < n; i++)
    {
        const unsigned char* r = t->m_Ranges20.data() + size_t(i) * 20;
        uint32_t id = TaskU32(r, 0);
        p->GetPremiseQuery(35, 0, 0);
        int a = p->GetPremiseQuery(37, id, 0), b = p->GetPremiseQuery(38, id, 0);
        if (!(a >= TaskI32(r, 4) && a <= TaskI32(r, 8)))
            return 37;
        if (!(b >= TaskI32(r, 12) && b <= TaskI32(r, 16)))
            return 38;
    }
    if (t->U32(2324))
    {
        // The code-35 query must hold as well as the value's range.
        const bool held = p->GetPremiseQuery(35, 0, 0) != 0;
        // The field holds the query index plus one, so that 0 can mean no premise: 4 asks about
        // index 3. These bounds go through InRange, where 0 is open; the second range below takes
        // its bounds literally.
        if (!held || !InRange(p->GetPremiseQuery(39, t->U32(2324) - 1, 0), t->I32(2328), t->I32(2332)))
            return 39;
    }
    if (t->U32(2341) || t->U32(2345))
    {
        int v = p->GetPremiseQuery(kQuery39Second, t->U32(2336), 0);
        if (!(v >= t->I32(2341) && v <= t->I32(2345)))
            return 39;
    }
    return 0;
}

// Flag 808 relaxes the demand from all ids to any one of them. An empty list has to return early,
// since any would stay false and refuse it under that flag.
int CheckQuery42Required(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    const auto& second = t->m_U16Lists[1];
    if (second.empty())
        return 0;
    bool any = false, all = true;
    for (uint16_t id : second)
    {
        bool ok = p->GetPremiseQuery(42, id, 0) != 0;
        any = any || ok;
        all = all && ok;
    }
    return (t->Flag(808) ? !any : !all) ? 42 : 0;
}

int CheckQuery42Forbidden(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    for (uint16_t id : t->m_U16Lists[2])
        if (p->GetPremiseQuery(42, id, 0))
            return 42;
    return 0;
}

int CheckQuery42(const ATaskTempl* t, TaskInterface* p)
{
    int code = CheckQuery42Required(t, p);
    return code != 0 ? code : CheckQuery42Forbidden(t, p);
}

int CheckQuery43(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->U32(1929) && t->I32(1929) != p->GetPremiseQuery(43, 0, 0)) ? 43 : 0;
}

int CheckQuery44(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->Flag(1939) && !p->GetPremiseQuery(44, t->U32(1940), 0)) ? 44 : 0;
}

int CheckQuery45(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->Flag(1933) && t->I32(1934) != p->GetPremiseQuery(45, 0, 0)) ? 45 : 0;
}

int CheckQuery46(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (t->Flag(1952))
    {
        if (!p->GetPremiseQuery(46, 0, 0))
            return 46;
        // Nine values, each with a minimum in the row at 1957 and a maximum in the row at 1993. A
        // maximum of 0 or less is open, while the minimum is compared in each case.
        for (uint32_t i = 0; i < 9; i++)
        {
            int v = p->GetPremiseQuery(kQuery46Values, t->U32(1953), i);
            if (v < t->I32(1957 + 4 * i) || (t->I32(1993 + 4 * i) > 0 && v > t->I32(1993 + 4 * i)))
                return 46;
        }
    }
    if (t->Flag(2038))
    {
        int last = 0;
        for (uint32_t g = 0; g < 3; g++)
            for (uint32_t k = 0; k < 2; k++)
            {
                // Three groups of two ranges, eight bytes each: the final one sits at 2039 + 32 +
                // 8 = 2079. last keeps its answer, and a non-zero word at 2087 has to equal it.
                size_t off = 2039 + 16 * g + 8 * k;
                last = p->GetPremiseQuery(kQuery46Group, g, k);
                if (last < t->I32(off) || (t->I32(off + 4) > 0 && last > t->I32(off + 4)))
                    return 46;
            }
        if (t->U32(2087) && t->I32(2087) != last)
            return 46;
    }
    return 0;
}

// Value v becomes index 2 * v + 31, computed in 64 bits so that a large v can't wrap back into
// range; the highest that fits is 112, giving 255. Without a value the check passes unless the
// task's kind is 2.
int CheckQuery49(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t v = t->U32(1948);
    if (v == 0)
        return t->U32(TF_KIND) == 2 ? 49 : 0;
    uint64_t index = 2ull * v + 31;
    if (index > 255 || !p->GetPremiseQuery(49, static_cast<uint32_t>(index), 0))
        return 49;
    return 0;
}

// Applies to type 6 tasks only, and mode selects which of three flags turns it on; TaskFinishTest
// asks with mode 2. The query with two zeros has to succeed before the template's own pair is
// asked, and codes 53 and 54 tell the failures apart.
int CheckNationState(const ATaskTempl* t, TaskInterface* p, int mode)
{
    if (!p)
        return -1;
    if (t->GetType() != 6 || mode < 0 || mode > 2 || !t->Flag(TF_NATION_MODE0 + mode))
        return 0;
    uint32_t id = t->U32(767);
    if (!p->QueryNationState(id, 0, 0))
        return 53;
    if (!p->QueryNationState(id, t->U32(759), t->U32(763)))
        return 54;
    return 0;
}

// One active task of method 12 or 13 blocks a new one of either method, and pId names the blocking
// task.
int CheckMethod64(const ATaskTempl* t, TaskInterface* p, uint32_t* pId)
{
    if (!p)
        return -1;
    uint32_t m = t->GetMethod();
    if (m != 12 && m != 13)
        return 0;
    uint32_t id = 0;
    if (HasActiveTaskOfMethod(*p->GetData(), 13, &id) || HasActiveTaskOfMethod(*p->GetData(), 12, &id))
    {
        if (pId)
            *pId = id;
        return 64;
    }
    return 0;
}

int CheckQuery68(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t n = std::min<uint32_t>(t->U32(984), 16);
    if (n == 0)
        return 0;
    // Only the sum is compared, so a high answer for one entry can make up for low ones elsewhere.
    int64_t sum = 0;
    for (uint32_t i = 0; i < n; i++)
        sum += p->GetPremiseQuery(68, t->U32(992 + 4 * i), 0);
    return sum >= int64_t(t->U32(988)) ? 0 : 68;
}

// Eight entries of 13 bytes start at offset, with the mode byte behind them at offset + 104; the
// list ends at the first id 0. A set byte 12 asks for a level within the bounds, a clear one for
// level 0. The mode byte relaxes all entries to any one. TaskFinishTest uses this for method 20.
int CheckBuffList(const ATaskTempl* t, TaskInterface* p, size_t offset)
{
    if (!p)
        return -1;
    bool anyMode = t->Flag(offset + 8 * 13);
    int entries = 0, met = 0;
    for (int i = 0; i < 8; i++)
    {
        size_t e = offset + 13 * i;
        uint32_t id = t->U32(e);
        if (!id)
            break;
        entries++;
        int level = p->GetBuffStateLevel(static_cast<int>(id));
        bool ok = t->Flag(e + 12) ? (level >= t->I32(e + 4) && level <= t->I32(e + 8)) : level == 0;
        if (ok)
            met++;
    }
    if (entries == 0)
        return 0;
    return (anyMode ? met > 0 : met == entries) ? 0 : 72;
}

int CheckQuery73(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t n = std::min<uint32_t>(t->U32(1612), 32);
    for (uint32_t i = 0; i < n; i++)
    {
        int v = p->GetPremiseQuery(73, t->U32(1616 + 4 * i), 0);
        // An answer of 0 or less refuses even under a minimum of 0, and the maximum is compared
        // literally, so 0 isn't an open bound here.
        if (v <= 0 || v < t->U16(1744 + 2 * i) || v > t->U16(1808 + 2 * i))
            return 73;
    }
    return 0;
}

int CheckQuery75(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->Flag(1875) && !p->GetPremiseQuery(75, 0, 0)) ? 75 : 0;
}

// The daily, weekly and monthly kinds compare calendar units in the player's zone, so a daily task
// taken at 23:59 is free again at 00:00. Kind 4 counts elapsed seconds instead. A task without a
// record needs room for one, so a full record list refuses it.
int CheckAcceptPeriod(const ATaskTempl* t, TaskInterface* p, uint32_t now)
{
    if (!p)
        return -1;
    const TaskData& d = *p->GetData();
    const TaskCountRecord* rec = FindTaskRecord(d, t->GetID());
    if (!rec)
        return d.recordCount >= kTaskMaxRecords ? 80 : 0;
    if (rec->lastAccept == 0)
        return 0;
    TaskLocalTime a = LocalTimeOf(p, now), b = LocalTimeOf(p, rec->lastAccept);
    switch (t->U32(TF_ACCEPT_PERIOD))
    {
    case 4:
        return int64_t(now) - int64_t(rec->lastAccept) < int64_t(t->U32(TF_ACCEPT_INTERVAL)) ? 80 : 0;
    case 3:
        return (a.year == b.year && a.month == b.month) ? 80 : 0;
    case 2:
        return SameWeek(p, now, rec->lastAccept) ? 80 : 0;
    case 1:
        return (a.year == b.year && a.month == b.month && a.day == b.day) ? 80 : 0;
    default:
        return 80;
    }
}

int CheckQuery82(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (!(t->Flag(146) && t->Flag(179)))
        return 0;
    int v = p->GetPremiseQuery(82, t->U32(180), 0);
    return (v != 0 && v >= t->I32(184) && v <= t->I32(188)) ? 0 : 82;
}

int CheckStorageFinished(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t s = t->U32(1885);
    // A task outside every storage has no day count to reach; refusing it would refuse them all.
    if (s == 0)
        return 0;
    if (s > kTaskStorageCount)
        return 83;
    // Storage numbers start at 1 and the array at 0. An expired slot counts as 0 finished, so the
    // requirement starts over with a new period.
    return GetStorageDayFinished(p, p->GetData()->storages[s - 1]) >= t->U32(1889) ? 0 : 83;
}

int CheckQuery84(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint16_t low = t->U16(976);
    return (low && !p->GetPremiseQuery(84, low, t->U16(978))) ? 84 : 0;
}

int CheckSceneNation(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return MatchesNationRule(p, p->GetCurrentSceneNation(), t->I32(TF_COUNTRY)) ? 0 : 86;
}

int CheckNationChoice(const ATaskTempl* t, TaskInterface* p, uint32_t now)
{
    if (!p)
        return -1;
    if (!t->Flag(TF_NATION_CHOICE))
        return 0;
    int rule = t->I32(TF_NATION_CHOICE_RULE);
    int candidates[6];
    int n = 0;
    for (int nation = 1; nation <= 6; nation++)
        if (MatchesNationRule(p, nation, rule))
            candidates[n++] = nation;
    if (n == 0)
        return 87;
    // The setting picks what the choice depends on, so the same key (and nation) comes back
    // for every player, faction or day it leaves out.
    uint32_t key[8] = {};
    if (t->Flag(TF_NATION_CHOICE_BY_NATION))
        key[0] = static_cast<uint32_t>(p->GetPlayerNation());
    if (t->Flag(TF_NATION_CHOICE_BY_PLAYER))
    {
        uint64_t player = p->GetPlayerId();
        key[1] = static_cast<uint32_t>(player);
        key[2] = static_cast<uint32_t>(player >> 32);
    }
    if (t->Flag(TF_NATION_CHOICE_BY_FACTION))
        key[3] = static_cast<uint32_t>(p->GetFactionId());
    // The task id is part of the key, so tasks normally draw independently. Tasks naming the same
    // id in TF_NATION_CHOICE_TASK share this word and can draw alike.
    key[4] = t->U32(TF_NATION_CHOICE_TASK) ? t->U32(TF_NATION_CHOICE_TASK) : t->GetID();
    if (t->U32(TF_NATION_CHOICE_MODE) == 1)
    {
        TaskLocalTime lt = LocalTimeOf(p, now);
        key[5] = static_cast<uint32_t>(lt.year);
        key[6] = static_cast<uint32_t>(lt.month);
        key[7] = static_cast<uint32_t>(lt.day);
    }
    // The remainder picks among the matching nations: a hash of 17 with five candidates takes
    // index 2. That nation must also satisfy the match rule, so 87 means either no candidate or a
    // draw that doesn't fit.
    int chosen = candidates[TaskHashWord(key, 8, 0) % static_cast<uint32_t>(n)];
    return MatchesNationRule(p, chosen, t->I32(TF_NATION_CHOICE_MATCH)) ? 0 : 87;
}

int CheckFightState(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->Flag(351) && p->IsInFightState()) ? 89 : 0;
}

int CheckFightStateAward(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->Flag(352) && p->IsInFightState()) ? 90 : 0;
}

int CheckWarPhase(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    // Only phases 0 and 1 are restricted, each lifted by its own flag; other phases pass.
    int phase = p->GetNationWarPhase();
    if (phase == 0 && !t->Flag(749))
        return 91;
    if (phase == 1 && !t->Flag(750))
        return 91;
    return 0;
}

int CheckVipLevel(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    int vip = p->GetPlayerVipLevel();
    if (vip < t->I32(781))
        return 93;
    if (t->U32(785) && vip > t->I32(785))
        return 94;
    return 0;
}

// Each entry names a task and the bounds for its record count, where a missing record counts as 0.
// Bounds 0 and 0 accept only a count of 0, while 2 and 0 accept 2 or more, because the maximum is
// open once there is a minimum.
int CheckRecordCounts(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t n = std::min<uint32_t>(t->U32(1056), 32);
    for (uint32_t i = 0; i < n; i++)
    {
        size_t off = 1060 + 8 * i;
        const TaskCountRecord* rec = FindTaskRecord(*p->GetData(), t->U32(off));
        uint32_t c = rec ? rec->count : 0;
        uint16_t lo = t->U16(off + 4), hi = t->U16(off + 6);
        if (c < lo)
            return 95;
        if (lo == 0 && c != 0 && hi == 0)
            return 95;
        if (hi && c > hi)
            return 95;
    }
    return 0;
}

int CheckChariot(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    if (t->Flag(TF_FORBID_ON_CHARIOT) && p->IsOnChariot())
        return 97;
    if (t->Flag(TF_FORBID_HAS_CHARIOT) && p->HasChariot())
        return 98;
    return 0;
}

int CheckEmptySlots(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    uint32_t need = t->U32(TF_EMPTY_BACKPACK);
    return (need && p->GetBackpackEmptySlot() < int64_t(need)) ? 99 : 0;
}

int CheckSpouse(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return (t->Flag(TF_PREMISE_SPOUSE) && !p->HasSpouse()) ? 100 : 0;
}

int CheckDeliverCount(const ATaskTempl* t, TaskInterface* p)
{
    if (!p)
        return -1;
    return DeliverCountTest(t, p, 1) ? 0 : 41;
}

// ---------------------------------------------------------------------------------------
// Finish test

int TaskFinishTest(const ATaskTempl* t, TaskInterface* p, const ActiveTaskEntry* e, uint32_t now)
{
    if (!t || !p || !e)
        return -1;
    if (!p->HasTaskPermission(t->GetID()))
        return -1;
    if (p->GetPlayerLevel() < t->I32(TF_FINISH_MIN_LEVEL))
        return -1;
    if (t->GetType() == 6 && t->Flag(758) && CheckNationState(t, p, 2) != 0)
        return -1;
    if (!CheckFinishHostState(p, e))
        return -1;
    if (CheckBuff(t, p) != 0)
        return -1;
    // This comes after the general tests on purpose of order: an entry already marked finished is
    // still held back by, for example, a missing buff or too low a level.
    if (e->IsFinished())
        return 0;
    // Type 8 tasks take their goal from the active entry and not from the template: for items,
    // offset 14 holds the id and 18 the amount needed.
    bool type8 = t->GetType() == 8;
    switch (t->GetMethod())
    {
    case 1:
    {
        if (type8)
            return (e->P16(18) && e->P16(20) >= e->P16(18)) ? 0 : -1;
        // Covers a target list that is empty or asks only for zeros. Such a list fails no
        // comparison, but without one real demand the task doesn't count as done.
        bool anyCount = false;
        for (uint32_t i = 0; i < t->TargetCount() && i < kTaskTargetSlots; i++)
        {
            const unsigned char* tg = t->Target(i);
            uint32_t itemTid = TaskU32(tg, 37);
            if (tg[0] || !itemTid)
            {
                uint32_t need = TaskU32(tg, 1);
                anyCount = anyCount || need;
                if (e->P16(2 * i) < need)
                    return -1;
            }
            else
            {
                uint32_t need = TaskU32(tg, 41);
                anyCount = anyCount || need;
                int have = p->GetCanTakeAwayItemCount(itemTid);
                if (have < 0 || uint32_t(have) < need)
                    return -1;
            }
        }
        return anyCount ? 0 : -1;
    }
    case 2:
    {
        if (t->U32(2414) && p->GetTotalGoldNum() < t->I32(2414))
            return -1;
        if (type8)
        {
            int have = p->GetCanTakeAwayItemCount(e->P32(14));
            return (have >= 0 && uint32_t(have) >= e->P16(18)) ? 0 : -1;
        }
        uint32_t n = t->FinishItemCount();
        bool any = t->Flag(2409), anyMet = false;
        for (uint32_t i = 0; i < n; i++)
        {
            const unsigned char* it = t->FinishItem(i);
            // An item with any of these fields set refuses the whole test at once, even in the
            // mode where one item is enough.
            if (it[31] || it[32] || TaskU32(it, 37) || TaskU32(it, 41) || TaskU32(it, 45) || TaskU32(it, 49))
                return -1;
            int have = p->GetCanTakeAwayItemCount(TaskU32(it, 0));
            bool ok = have >= 0 && uint32_t(have) >= TaskU32(it, 4);
            if (ok)
                anyMet = true;
            else if (!any)
                return -1;
        }
        return (!any || anyMet) ? 0 : -1;
    }
    case 3:
        return (type8 ? e->P32(14) == 0 : t->U32(TF_METHOD3_WORD) == 0) ? 0 : -1;
    case 4:
        return IsInTargetArea(p, t) ? 0 : -1;
    case 5:
    {
        int32_t wait = t->I32(TF_WAIT_SECONDS);
        if (wait < 1)
            return 0;
        // Added in 64 bits, so a late deliverTime plus a long wait can't wrap to a small number
        // and end the wait early.
        return int64_t(now) >= int64_t(e->deliverTime) + wait ? 0 : -1;
    }
    case 10:
    case 11:
    {
        // Both methods store a count followed by 16-bit ids, so the mask below drops the
        // neighbouring id from each 32-bit read. Method 10 asks query 33 and method 11 query 42,
        // for at most five ids.
        size_t countOff = t->GetMethod() == 10 ? 2540 : 2554;
        uint32_t n = std::min<uint32_t>(t->U32(countOff), 5);
        for (uint32_t i = 0; i < n; i++)
            if (!p->GetPremiseQuery(t->GetMethod() == 10 ? 33 : 42, static_cast<uint32_t>(t->I32(countOff + 4 + 2 * i) & 0xFFFF), 0))
                return -1;
        return 0;
    }
    case 14:
    {
        if (!t->m_bHasMethod14)
            return -1;
        // Four events of 274 bytes are followed by the mode word at 4 * 274 = 1096. Only events
        // with both leading bytes set count, and each keeps its own slot: event 2 reads
        // progress[2], or progress[16] for type 8, even if event 1 is unused.
        bool all = TaskU32(t->m_Method14, 1096) == 1;
        int counted = 0, reached = 0;
        for (int i = 0; i < 4; i++)
        {
            const unsigned char* ev = t->m_Method14 + 274 * i;
            if (!ev[0] || !ev[1])
                continue;
            counted++;
            uint8_t have = e->progress[type8 ? 14 + i : i];
            if (have >= TaskU32(ev, 14))
                reached++;
        }
        return (all ? reached == counted : reached > 0) ? 0 : -1;
    }
    case 15:
    {
        uint32_t id = type8 ? e->P32(14) : t->U32(2410);
        return (id == 0 || p->GetPremiseQuery(kQueryMethod15, id, 0)) ? 0 : -1;
    }
    case 17:
        if (t->U32(2568) && t->I32(2568) == p->GetPremiseQuery(kQueryMethod17, 0, 0))
            return 0;
        return e->IsFinished() ? 0 : -1;
    case 19:
        // The same question as premise 84, asked of the template's own pair.
        if (t->U32(2681) && p->GetPremiseQuery(84, t->U32(2681), t->U32(2685)))
            return 0;
        return -1;
    case 20:
        return CheckBuffList(t, p, 2572) == 0 ? 0 : 72;
    case 21:
    {
        if (!p->IsInNationEscort())
            return 9999;
        TaskPosition pos;
        int sceneId = 0, sceneInstance = 0;
        p->GetPos(pos, sceneId, sceneInstance);
        if (sceneInstance != 0 || sceneId != t->I32(TF_ESCORT_SCENE))
            return 9999;
        // Height is left out: only x and z count, and 144 is the square of the allowed radius of
        // 12.
        float dx = pos.x - t->F32(TF_ESCORT_X), dz = pos.z - t->F32(TF_ESCORT_Z);
        return dx * dx + dz * dz <= 144.0f ? 0 : 9999;
    }
    default:
        return -1;
    }
}
