// Our engine's language enumeration (library Engine); only the numbers the game stores matter.
namespace Engine
{
    public enum SystemLanguage { Unknown = 0, English = 10, German = 13, Russian = 30 }
}
