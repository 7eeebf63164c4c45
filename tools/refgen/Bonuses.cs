// Test-only bonus classes in the game's library; the game itself never adds a bonus.
using System;

namespace Assets.Scripts.Models.Bonuses
{
    [Serializable] public class DoubleRewardBonus : BaseBonus { }
    [Serializable] public class GoldenPillarBonus : BaseBonus { }
}
