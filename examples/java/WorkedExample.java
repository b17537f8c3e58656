// The worked example from Java: the questions of worked_example.c, through JNA.
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Structure;

public class WorkedExample {
    // ByValue: the records cross by value. A plain Structure would be passed as a pointer.
    @Structure.FieldOrder({"day", "month", "year"})
    public static class Date extends Structure implements Structure.ByValue {
        public int day, month, year;

        public Date() {}

        public Date(int day, int month, int year) {
            this.day = day;
            this.month = month;
            this.year = year;
        }
    }

    // Results and the flag are one byte: JNA maps Java's boolean to a 4-byte int.
    public interface Vintrel extends Library {
        Vintrel LIB = Native.load("vintrel", Vintrel.class); // vintrel.dll, libvintrel.so

        byte is_valid_date(Date date);

        byte vintrel(Date start, Date end, Date target, byte allowSwap);
    }

    static final String[] MONTHS = {"January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December"};

    static String show(Date d) {
        return d.day + " " + MONTHS[d.month - 1] + " " + d.year;
    }

    static void ask(Date start, Date end, Date target, boolean allowSwap) {
        String how = allowSwap ? "allowing the bounds to be exchanged" : "bounds as given";
        boolean inside = Vintrel.LIB.vintrel(start, end, target, (byte) (allowSwap ? 1 : 0)) != 0;
        System.out.print("Is " + show(target) + " within " + show(start) + " to " + show(end)
            + ", " + how + "? " + (inside ? "yes" : "no") + "\n");
    }

    public static void main(String[] args) {
        Date start = new Date(15, 3, 2024);
        Date end = new Date(1, 1, 2024); // before start
        Date target = new Date(29, 2, 2024);
        boolean valid = Vintrel.LIB.is_valid_date(target) != 0;
        System.out.print("Is " + show(target) + " a real date? " + (valid ? "yes" : "no") + "\n");
        ask(start, end, target, true);
        ask(start, end, target, false);
    }
}
