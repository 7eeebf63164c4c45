// The game's stored record classes as the reference serializer sees them (library Tolvenark.Brevantolmirade).
using System;
using System.Collections.Generic;

namespace Assets.Scripts.Models.Bonuses
{
    [Serializable] public abstract class BaseBonus { }
}

namespace Assets.Scripts.Models.States
{
    using Assets.Scripts.Models.Bonuses;

    [Serializable]
    public class ScoreEntry
    {
        public int Rank;
        public long Value;
    }

    [Serializable]
    public class BaseGameState
    {
        public virtual string Version { get; set; }
        public DateTimeOffset LastSaveDate { get; set; }
    }

    [Serializable]
    public class GameState : BaseGameState
    {
        public RoomState RoomState { get; set; } = new RoomState();
    }

    [Serializable]
    public class RoomState
    {
        public long AdsWatchedCount { get; set; }
        public List<BaseBonus> Bonuses { get; set; } = new List<BaseBonus>();
        public ulong CurrentUsersCount { get; set; }
        [field: NonSerialized] public ScoreEntry PlayerScore { get; set; }
    }
}

namespace Assets.Scripts.Models
{
    [Serializable]
    public abstract class BaseGameSettings
    {
        public Engine.SystemLanguage Language { get; set; }
        public bool IsSoundEnabled { get; set; } = true;
    }

    [Serializable]
    public class GameSettings : BaseGameSettings { }
}
