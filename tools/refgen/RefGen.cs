// Writes the reference record files with the runtime's own binary serializer, or times it.
//   mono RefGen.exe write OUT_DIR     mono RefGen.exe bench [ITERATIONS]
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using Assets.Scripts.Models;
using Assets.Scripts.Models.Bonuses;
using Assets.Scripts.Models.States;
using Foreign.Platform;

public static class RefGen
{
    static readonly DateTimeOffset NewYear2024 = new DateTimeOffset(2024, 1, 1, 0, 0, 0, TimeSpan.Zero);

    static GameState Typical()
    {
        var state = new GameState { LastSaveDate = NewYear2024 };
        state.RoomState.AdsWatchedCount = 1234;
        state.RoomState.CurrentUsersCount = 56789;
        state.RoomState.PlayerScore = new ScoreEntry { Rank = 7, Value = 1234 };
        return state;
    }

    static GameState WithBonuses(int capacity, params BaseBonus[] bonuses)
    {
        var state = Typical();
        state.RoomState.Bonuses = new List<BaseBonus>(capacity);
        foreach (var bonus in bonuses) state.RoomState.Bonuses.Add(bonus);
        return state;
    }

    static byte[] Bytes(object graph)
    {
        using (var stream = new MemoryStream())
        {
            new BinaryFormatter().Serialize(stream, graph);
            return stream.ToArray();
        }
    }

    static void Write(string dir, string name, object graph)
    {
        File.WriteAllBytes(Path.Combine(dir, name), Bytes(graph));
    }

    static void WriteAll(string dir)
    {
        Directory.CreateDirectory(dir);
        Write(dir, "gamestate-new.data", new GameState());
        Write(dir, "gamestate-typical.data", Typical());

        var extremes = new GameState { LastSaveDate = DateTimeOffset.MaxValue };
        extremes.RoomState.AdsWatchedCount = long.MaxValue;
        extremes.RoomState.CurrentUsersCount = ulong.MaxValue;
        Write(dir, "gamestate-extremes.data", extremes);

        var negative = new GameState { LastSaveDate = new DateTimeOffset(1, 1, 1, 0, 0, 0, 1, TimeSpan.Zero) };
        negative.RoomState.AdsWatchedCount = long.MinValue;
        Write(dir, "gamestate-negative.data", negative);

        var version = Typical();
        version.Version = "0.9 beta \u2713";
        Write(dir, "gamestate-version.data", version);

        var offset = Typical();
        offset.LastSaveDate = new DateTimeOffset(2024, 6, 15, 12, 34, 56, 789, TimeSpan.FromMinutes(-210)).AddTicks(1234);
        Write(dir, "gamestate-offset.data", offset);

        Write(dir, "gamestate-bonuses.data", WithBonuses(8,
            new DoubleRewardBonus(), new DoubleRewardBonus(), new GoldenPillarBonus(), new ForeignBonus()));
        Write(dir, "gamestate-bonuses-one-null.data", WithBonuses(4,
            new GoldenPillarBonus(), new DoubleRewardBonus(), new GoldenPillarBonus()));
        Write(dir, "gamestate-bonuses-long-null-run.data", WithBonuses(300, new DoubleRewardBonus()));

        // The store's old write: open without truncating, so a shorter record leaves the old tail.
        string stale = Path.Combine(dir, "gamestate-stale-tail.data");
        File.WriteAllBytes(stale, Bytes(version));
        using (var stream = new FileStream(stale, FileMode.OpenOrCreate, FileAccess.Write))
            new BinaryFormatter().Serialize(stream, Typical());

        Write(dir, "settings-new.data", new GameSettings());
        Write(dir, "settings-english.data", new GameSettings { Language = Engine.SystemLanguage.English });
        Write(dir, "settings-russian-muted.data",
            new GameSettings { Language = Engine.SystemLanguage.Russian, IsSoundEnabled = false });
        Write(dir, "settings-foreign-platform.data", new ForeignSettings(DeviceLanguage.Russian, false));
    }

    static void Bench(int iterations)
    {
        var formatter = new BinaryFormatter();
        var state = Typical();
        var stream = new MemoryStream();
        for (int i = 0; i < iterations / 10; i++) { stream.SetLength(0); formatter.Serialize(stream, state); }
        var watch = Stopwatch.StartNew();
        for (int i = 0; i < iterations; i++) { stream.SetLength(0); formatter.Serialize(stream, state); }
        double encode = watch.Elapsed.TotalMilliseconds * 1000.0 / iterations;
        byte[] bytes = stream.ToArray();
        for (int i = 0; i < iterations / 10; i++) formatter.Deserialize(new MemoryStream(bytes));
        watch.Restart();
        for (int i = 0; i < iterations; i++) formatter.Deserialize(new MemoryStream(bytes));
        double decode = watch.Elapsed.TotalMilliseconds * 1000.0 / iterations;
        Console.WriteLine("reference encode {0:F2} us, decode {1:F2} us, {2} bytes", encode, decode, bytes.Length);
    }

    public static int Main(string[] args)
    {
        if (args.Length >= 2 && args[0] == "write") { WriteAll(args[1]); return 0; }
        if (args.Length >= 1 && args[0] == "bench") { Bench(args.Length > 1 ? int.Parse(args[1]) : 200000); return 0; }
        Console.Error.WriteLine("usage: RefGen.exe write OUT_DIR | bench [ITERATIONS]");
        return 2;
    }
}
