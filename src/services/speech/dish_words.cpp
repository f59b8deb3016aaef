/*
 * Supplies a built-in vocabulary of dish names, drinks and single food words as one constant list,
 * made when it is first asked for and handed out by reference from then on. Whole phrases stand
 * beside the words they are made of, such as "paneer tikka" next to "paneer" and "tikka", so a
 * dish can be heard as a known sequence while its parts are also known on their own. The entries
 * are lower case and hold no digits: a number within a name is spelled out, as in "chicken sixty
 * five".
 */
#include "services/speech/dictation_text.h"

// Dishes and dish words that menus often hold, so that a first menu is heard
// before the restaurant has items of its own. Phrases keep their word order
// for the dictation's language model.
const QStringList &commonDishWords()
{
    // A local static is built once, on the first call, and the language makes that safe even when
    // several threads call together. A new entry needs its own quotes and a comma after it:
    // without the comma, the compiler joins neighbouring literals, so "dal fry" "chana masala"
    // would become the single phrase "dal frychana masala" and both dishes would be lost. Keep
    // entries in lower case and write numbers as words, like the rest.
    static const QStringList words{
        // South Asian
        "paneer tikka", "paneer butter masala", "palak paneer", "kadai paneer", "shahi paneer", "malai kofta",
        "butter chicken", "chicken tikka masala", "chicken tikka", "tandoori chicken", "chicken biryani",
        "mutton biryani", "veg biryani", "egg biryani", "hyderabadi biryani", "mutton rogan josh", "chicken korma",
        "chicken sixty five", "chilli chicken", "chilli paneer", "gobi manchurian", "veg manchurian", "dal makhani",
        "dal tadka", "dal fry", "chana masala", "chole bhature", "rajma chawal", "aloo gobi", "aloo paratha",
        "gobi paratha", "paneer paratha", "butter naan", "garlic naan", "plain naan", "cheese naan", "tandoori roti",
        "rumali roti", "lachha paratha", "kulcha", "jeera rice", "steamed rice", "veg pulao", "curd rice",
        "lemon rice", "masala dosa", "plain dosa", "onion dosa", "rava dosa", "mysore masala dosa", "idli sambar",
        "medu vada", "vada pav", "pav bhaji", "uttapam", "upma", "poha", "samosa", "pakora", "onion bhaji",
        "pani puri", "bhel puri", "sev puri", "dahi puri", "papdi chaat", "aloo tikki", "dhokla", "kachori",
        "raita", "papad", "pickle", "chutney", "sambar", "rasam", "gulab jamun", "rasmalai", "rasgulla", "kulfi",
        "gajar halwa", "kheer", "jalebi", "ladoo", "barfi", "mango lassi", "sweet lassi", "salted lassi", "lassi",
        "masala chai", "ginger tea", "filter coffee", "buttermilk", "chaas", "nimbu pani", "jal jeera",
        "fish curry", "fish fry", "prawn curry", "prawn fry", "egg curry", "keema", "seekh kebab", "shami kebab",
        "tangdi kebab", "hara bhara kebab", "momos", "thali", "kathi roll", "frankie", "biryani", "masala", "tikka",
        "tandoori", "makhani", "korma", "vindaloo", "jalfrezi", "bhuna", "saag", "achari", "hakka noodles",
        "schezwan fried rice", "manchow soup", "sweet corn soup", "hot and sour soup",
        // Everywhere
        "chicken", "mutton", "lamb", "beef", "pork", "fish", "prawn", "shrimp", "egg", "veg", "vegetable", "paneer",
        "tofu", "mushroom", "corn", "potato", "onion", "garlic", "ginger", "tomato", "spinach", "cheese", "butter",
        "cream", "yogurt", "rice", "noodles", "pasta", "spaghetti", "penne", "lasagna", "pizza", "margherita",
        "pepperoni", "burger", "cheeseburger", "sandwich", "club sandwich", "wrap", "roll", "toast", "garlic bread",
        "fries", "french fries", "onion rings", "nachos", "tacos", "burrito", "quesadilla", "salad", "caesar salad",
        "greek salad", "soup", "tomato soup", "mushroom soup", "chicken soup", "wings", "chicken wings", "nuggets",
        "fried chicken", "grilled chicken", "grilled fish", "fish and chips", "steak", "ribs", "kebab", "shawarma",
        "falafel", "hummus", "pita", "sushi", "ramen", "dumplings", "spring roll", "fried rice", "curry", "gravy",
        "spicy", "crispy", "grilled", "fried", "roasted", "steamed", "baked", "stuffed", "tandoor", "smoked", "fresh",
        "hot", "cold", "iced", "sweet", "sour", "plain", "classic", "house", "chef's", "combo", "meal", "platter",
        "bowl", "jumbo", "kids", "family", "dessert", "brownie", "chocolate brownie", "cheesecake", "ice cream",
        "vanilla", "chocolate", "strawberry", "mango", "pineapple", "banana", "apple", "orange", "lemon", "lime",
        "mint", "coconut", "cake", "pastry", "muffin", "cookie", "waffle", "pancake", "coffee", "cold coffee",
        "cappuccino", "latte", "espresso", "americano", "mocha", "tea", "green tea", "iced tea", "lemon tea",
        "juice", "orange juice", "fresh lime soda", "lemon soda", "soda", "water", "mineral water", "milkshake",
        "smoothie", "mojito", "lemonade", "cola", "beer", "wine"};
    // The caller gets a reference to the shared list, not a copy; it stays valid until the statics
    // are destroyed at process exit.
    return words;
}
