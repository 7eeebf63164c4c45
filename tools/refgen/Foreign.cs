// Test-only records from another library: a bonus class, and a settings record as a build for
// another platform writes it, with that platform's language enumeration (library Foreign.Platform).
using System;
using System.Runtime.Serialization;

namespace Foreign.Platform
{
    public enum DeviceLanguage { English = 10, Russian = 30 }

    [Serializable]
    public class ForeignBonus : Assets.Scripts.Models.Bonuses.BaseBonus { }

    [Serializable]
    public class ForeignSettings : ISerializable
    {
        public DeviceLanguage Language;
        public bool IsSoundEnabled;

        public ForeignSettings(DeviceLanguage language, bool sound) { Language = language; IsSoundEnabled = sound; }

        public void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            info.FullTypeName = "Assets.Scripts.Models.GameSettings";
            info.AssemblyName = typeof(Assets.Scripts.Models.GameSettings).Assembly.FullName;
            info.AddValue("BaseGameSettings+<Language>k__BackingField", Language);
            info.AddValue("BaseGameSettings+<IsSoundEnabled>k__BackingField", IsSoundEnabled);
        }
    }
}
