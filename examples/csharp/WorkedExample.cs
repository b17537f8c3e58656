// The worked example from C#: the questions of worked_example.c, through P/Invoke.
using System;
using System.Runtime.InteropServices;

[StructLayout(LayoutKind.Sequential)]
public struct Date
{
    public int Day, Month, Year;

    public Date(int day, int month, int year)
    {
        Day = day;
        Month = month;
        Year = year;
    }
}

public static class Vintrel
{
    // "vintrel" loads vintrel.dll on Windows and libvintrel.so elsewhere. Results and the flag
    // are one byte: without U1, .NET marshals bool as the 4-byte Win32 BOOL.
    [DllImport("vintrel", EntryPoint = "is_valid_date", CallingConvention = CallingConvention.Cdecl)]
    [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool IsValidDate(Date date);

    [DllImport("vintrel", EntryPoint = "vintrel", CallingConvention = CallingConvention.Cdecl)]
    [return: MarshalAs(UnmanagedType.U1)]
    public static extern bool InRange(Date start, Date end, Date target,
                                      [MarshalAs(UnmanagedType.U1)] bool allowSwap);
}

public static class WorkedExample
{
    static readonly string[] Months = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "September", "October", "November", "December"};

    static string Show(Date d) => $"{d.Day} {Months[d.Month - 1]} {d.Year}";

    static void Ask(Date start, Date end, Date target, bool allowSwap)
    {
        string how = allowSwap ? "allowing the bounds to be exchanged" : "bounds as given";
        string answer = Vintrel.InRange(start, end, target, allowSwap) ? "yes" : "no";
        Console.Write($"Is {Show(target)} within {Show(start)} to {Show(end)}, {how}? {answer}\n");
    }

    public static void Main()
    {
        var start = new Date(15, 3, 2024);
        var end = new Date(1, 1, 2024); // before start
        var target = new Date(29, 2, 2024);
        string valid = Vintrel.IsValidDate(target) ? "yes" : "no";
        Console.Write($"Is {Show(target)} a real date? {valid}\n");
        Ask(start, end, target, true);
        Ask(start, end, target, false);
    }
}
